#ifndef MSGSCAN_NODE_SUMMARY_H_
#define MSGSCAN_NODE_SUMMARY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace msgscan {

// What one area of a run came to.
struct AreaSummary {
  std::string title;
  int64_t messages = 0;  // record lines reported
  int64_t to_you = 0;    // of them, mail to the sysop
  int status = 0;        // its exit status
};

// The summary of a run over several areas, a line each (without its line
// end): a line per area with its messages and status, in a column each,
// then the total; with `to_you`, the mail to the sysop in a column of its
// own.
std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      bool to_you = false);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_SUMMARY_H_
