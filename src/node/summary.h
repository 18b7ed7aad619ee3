#ifndef MSGSCAN_NODE_SUMMARY_H_
#define MSGSCAN_NODE_SUMMARY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace msgscan {

// What one area of a run came to.
struct AreaSummary {
  std::string title;
  int64_t messages = 0;  // messages of the area
  int64_t fresh = 0;     // of them, new ones
  int64_t to_you = 0;    // of those reported, mail to the sysop
  int status = 0;        // its exit status
};

// The summary of a run over several areas, a line each (without its line
// end): a line per area with its messages and status, in a column each,
// then the total; with `fresh`, the new messages in a column of their own,
// and with `to_you`, the mail to the sysop.
std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      bool to_you = false, bool fresh = false);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_SUMMARY_H_
