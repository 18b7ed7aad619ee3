#ifndef MSGSCAN_NODE_SUMMARY_H_
#define MSGSCAN_NODE_SUMMARY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace msgscan {

// What one area of a run came to.
struct AreaSummary {
  std::string name;          // the config's name, or the folder given
  int64_t messages = 0;      // messages of the area
  int64_t fresh = 0;         // of them, new ones
  int64_t to_you = 0;        // of those reported, mail to the sysop
  int status = 0;            // its exit status
  std::string outcome = {};  // why it failed, in plain words
  int64_t damaged = 0;       // damaged messages left out, said now
};

// Which columns the summary has beside the area, its messages and its
// outcome, and which areas it lists.
struct SummaryShape {
  bool fresh = false;   // --new: the new messages
  bool to_you = false;  // the sysop's names are known: mail to them
  // -q: only the areas with news (under --new something new, under --to-me
  // mail to the sysop, else any message) or a failure.
  bool only_news = false;
  bool to_me = false;
};

// Whether `area` has something to say under `shape`'s rule for -q.
bool HasNews(const AreaSummary& area, const SummaryShape& shape);

// The summary of a run over areas, a line each (without its line end): a
// table with a heading, one row for each area listed, its columns aligned
// to the widest name and never wrapped, and a total line over every area.
// A row fits 79 columns: a name too long for that is cut (with '*', to
// no fewer than 20 bytes), then an outcome too long.
std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      const SummaryShape& shape);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_SUMMARY_H_
