#ifndef MSGSCAN_STATS_STATS_JSON_H_
#define MSGSCAN_STATS_STATS_JSON_H_

#include <cstddef>
#include <optional>
#include <string>

#include "stats/area_stats.h"

namespace msgscan {

// The statistics of `stats` as one JSON object on one line (its line feed
// included): "area" (`area`, or null for all areas), "messages", "bytes",
// "first" and "last" (ISO dates, or null), "undated", the toplists of
// `top` rows ("senders" with "name", "messages", "bytes", "original" and
// "quoted"; "receivers" with "name" and "messages"; "subjects" with
// "subject" and "messages"; "nets" with "net" and "messages"; "software"
// with "name" and "messages"), "weekday" (7 counts, Monday first) and
// "hour" (24 counts).
//
// With `rows` (of all areas), an "areas" array of the areas at a glance,
// ranked by messages: each with its messages, bytes, senders, share of the
// node's messages and, for a period of a week or less, "days", its
// messages of each day from the period's first.
std::string StatsJson(const std::optional<std::string>& area,
                      const AreaStats& stats, size_t top,
                      const std::vector<AreaRow>* rows = nullptr);

}  // namespace msgscan

#endif  // MSGSCAN_STATS_STATS_JSON_H_
