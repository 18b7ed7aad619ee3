#ifndef MSGSCAN_STATS_STATS_HTML_H_
#define MSGSCAN_STATS_STATS_HTML_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "stats/area_stats.h"
#include "stats/stats_text.h"

namespace msgscan {

// `text` with the characters HTML gives a meaning escaped.
std::string HtmlEscaped(const std::string& text);

// One self-contained page (no outside link, script or font) of the
// statistics of each of `areas` (title, statistics) and of `all` of them
// when there is more than one: the toplists of `top` rows as tables, the
// messages of each day as an inline SVG bar chart, and a weekday by hour
// heat map.
// The page opens with the node (`look.node`), its messages, areas and
// period; with more than one area, the part of all of them opens with
// `rows`, the areas at a glance (see AreasText).
std::string StatsHtml(
    const std::vector<std::pair<std::string, const AreaStats*>>& areas,
    const AreaStats& all, const StatsLook& look,
    const std::vector<AreaRow>& rows = {});

}  // namespace msgscan

#endif  // MSGSCAN_STATS_STATS_HTML_H_
