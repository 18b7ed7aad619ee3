#ifndef MSGSCAN_STATS_STATS_TEXT_H_
#define MSGSCAN_STATS_STATS_TEXT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/charsets.h"
#include "stats/area_stats.h"

namespace msgscan {

// A sender's share of quotes and original content is ranked only from
// this many messages on.
inline constexpr int64_t kLeastForShares = 3;

// How the statistics are drawn: the rows of each toplist, and the
// terminal's character set (UTF-8, else ASCII with "?").
struct StatsLook {
  size_t top = 10;
  bool utf8 = true;
  Charsets* charsets = nullptr;
  // What the page calls the node; empty: nothing.
  std::string node = {};
};

// `share` (0 to 1) as a whole percentage, "25%".
std::string Percent(double share);

// One toplist of an area, as the text and the page draw it: its title
// (with `least`, of senders of kLeastForShares messages or more), the heads
// of its number columns (short ones for the text), its rows, and each row's
// numbers.
struct Toplist {
  const char* title;
  bool least;
  std::vector<std::string> short_heads;
  std::vector<std::string> heads;
  std::vector<StatsEntry> entries;
  std::vector<std::string> (*cells)(const StatsEntry&);
};
// The toplists of `stats`, `top` rows each, in the order they are drawn.
std::vector<Toplist> Toplists(const AreaStats& stats, size_t top);

// The node at a glance, before the statistics of all its areas: the
// areas ranked by messages (then by name) with their bytes, senders and
// share of the node's messages, and, for a period of a week or less
// (`period`), each area's messages day by day.
std::string AreasText(const std::vector<AreaRow>& rows,
                      const StatsPeriod& period, const StatsLook& look);

// The statistics of `stats` under the title `title` (an area's name, or
// "all areas"), as a text of at most 79 columns a line, each line ended by
// a line feed, fit to post into an area.
std::string StatsText(const std::string& title, const AreaStats& stats,
                      const StatsLook& look);

}  // namespace msgscan

#endif  // MSGSCAN_STATS_STATS_TEXT_H_
