/*
 * Builds one JSON object by appending to a single string that StatsJson passes from helper to
 * helper, so the order of its calls is the order of the keys. The list, areas and counts helpers
 * open with a comma and therefore need an earlier member in the object. AppendDate writes only a
 * value, after StatsJson has written the key. Names go through AppendJsonText, while the keys are
 * written as they stand.
 */
#include "stats/stats_json.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "screen/json_lines.h"

namespace msgscan {

namespace {

void AppendDate(std::string& out, const std::optional<CivilTime>& t) {
  out += t ? "\"" + IsoDay(*t) + "\"" : std::string("null");
}

// Four significant digits without trailing zeros: a third gives 0.3333, a quarter 0.25 and a whole
// 1.
std::string Share(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", share);
  return text;
}

// A toplist whose rows name their entry `key`; senders' rows say more.
void AppendList(std::string& out, const char* list, const char* key,
                const std::vector<StatsEntry>& entries, bool senders) {
  // `list` and `key` are not escaped, so they must be plain literals that need no escaping.
  out += ",\"";
  out += list;
  out += "\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const StatsEntry& e = entries[i];
    if (i > 0) out += ',';
    out += "{\"";
    out += key;
    out += "\":";
    AppendJsonText(out, e.name);
    out += ",\"messages\":" + std::to_string(e.messages);
    if (senders) {
      out += ",\"bytes\":" + std::to_string(e.bytes) +
             ",\"chars\":" + std::to_string(e.chars) +
             ",\"original_chars\":" + std::to_string(e.original) +
             ",\"quoted\":" + Share(e.quoted);
    }
    out += '}';
  }
  out += ']';
}

// Takes the rows by value because ranking reorders them; the caller's vector keeps its order.
void AppendAreas(std::string& out, std::vector<AreaRow> rows) {
  RankAreas(rows);
  out += ",\"areas\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const AreaRow& row = rows[i];
    if (i > 0) out += ',';
    out += "{\"area\":";
    AppendJsonText(out, row.name);
    out += ",\"messages\":" + std::to_string(row.messages) +
           ",\"bytes\":" + std::to_string(row.bytes) +
           ",\"senders\":" + std::to_string(row.senders) +
           ",\"share\":" + Share(ShareOf(row, rows));
    // An area without day counts gets no "days" key at all, not an empty array.
    if (!row.days.empty()) {
      out += ",\"days\":[";
      for (size_t d = 0; d < row.days.size(); ++d) {
        if (d > 0) out += ',';
        out += std::to_string(row.days[d]);
      }
      out += ']';
    }
    out += '}';
  }
  out += ']';
}

// Needs only size() and indexing from `counts`, so the weekday and hour counts share it whatever
// their lengths.
template <typename Counts>
void AppendCounts(std::string& out, const char* name, const Counts& counts) {
  out += ",\"";
  out += name;
  out += "\":[";
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(counts[i]);
  }
  out += ']';
}

}  // namespace

std::string StatsJson(const std::optional<std::string>& area,
                      const AreaStats& stats, size_t top,
                      const std::vector<AreaRow>* rows) {
  std::string out = "{\"area\":";
  if (area) {
    AppendJsonText(out, *area);
  } else {
    out += "null";
  }
  out += ",\"messages\":" + std::to_string(stats.messages());
  out += ",\"bytes\":" + std::to_string(stats.bytes());
  out += ",\"first\":";
  AppendDate(out, stats.first());
  out += ",\"last\":";
  AppendDate(out, stats.last());
  out += ",\"undated\":" + std::to_string(stats.undated());
  // A null `rows` leaves "areas" out; an empty vector still writes "areas":[].
  if (rows) AppendAreas(out, *rows);
  AppendList(out, "senders", "name", stats.Senders(top), true);
  AppendList(out, "receivers", "name", stats.Receivers(top), false);
  AppendList(out, "subjects", "subject", stats.Subjects(top), false);
  AppendList(out, "nets", "net", stats.Nets(top), false);
  AppendList(out, "software", "name", stats.Software(top), false);
  AppendCounts(out, "weekday", stats.weekdays());
  AppendCounts(out, "hour", stats.hours());
  out += "}\n";
  return out;
}

}  // namespace msgscan
