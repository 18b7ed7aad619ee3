#include "stats/stats_html.h"

#include <algorithm>
#include <cstdio>

#include "stats/stats_text.h"

namespace msgscan {

namespace {

constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0 2em 1em 0;display:inline-table;"
    "vertical-align:top}"
    "th,td{padding:2px 8px;text-align:left}td.n{text-align:right}"
    "tr:nth-child(even){background:#f0f0f0}"
    "svg{display:block;margin-bottom:1em}";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A toplist as a table, its title the caption.
void Table(std::string& out, const Toplist& list) {
  if (list.entries.empty()) return;
  out += "<table><caption>" + HtmlEscaped(list.title) +
         "</caption><tr><th>#</th>"
         "<th>Name</th>";
  for (const std::string& head : list.heads) out += "<th>" + head + "</th>";
  out += "</tr>";
  for (size_t i = 0; i < list.entries.size(); ++i) {
    out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" +
           HtmlEscaped(list.entries[i].name) + "</td>";
    for (const std::string& cell : list.cells(list.entries[i])) {
      out += "<td class=\"n\">" + cell + "</td>";
    }
    out += "</tr>";
  }
  out += "</table>\n";
}

// The messages of each day from the first to the last, as bars.
void DayChart(std::string& out, const AreaStats& stats) {
  const auto& days = stats.days();
  if (days.empty()) return;
  const int64_t first = days.begin()->first;
  const int64_t span = days.rbegin()->first - first + 1;
  int64_t most = 0;
  for (const auto& [day, count] : days) most = std::max(most, count);
  constexpr double kHeight = 120;
  const double width = std::clamp(720.0 / static_cast<double>(span), 1.0, 24.0);
  const double total = width * static_cast<double>(span);
  out += "<svg class=\"days\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Number(total + 2) + "\" height=\"" + Number(kHeight + 20) +
         "\" role=\"img\"><title>Messages by day, " + IsoDay(first) + " to " +
         IsoDay(first + span - 1) + "</title>";
  for (const auto& [day, count] : days) {
    const double h =
        kHeight * static_cast<double>(count) / static_cast<double>(most);
    out += "<rect x=\"" + Number(1 + width * static_cast<double>(day - first)) +
           "\" y=\"" + Number(kHeight - h) + "\" width=\"" +
           Number(std::max(width - 1, 1.0)) + "\" height=\"" + Number(h) +
           "\" fill=\"#3a6ea5\"><title>" + IsoDay(day) + ": " +
           std::to_string(count) + "</title></rect>";
  }
  out += "<text x=\"1\" y=\"" + Number(kHeight + 15) + "\" font-size=\"11\">" +
         IsoDay(first) + "</text>";
  out += "</svg>\n";
}

// Weekdays by hours, each cell as dark as its share of the busiest.
void HeatMap(std::string& out, const AreaStats& stats) {
  const auto& heat = stats.heat();
  int64_t most = 0;
  for (const auto& day : heat) {
    for (int64_t count : day) most = std::max(most, count);
  }
  if (most == 0) return;
  constexpr int kCell = 22;
  constexpr int kLeft = 40;
  out += "<svg class=\"heat\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(kLeft + 24 * kCell) + "\" height=\"" +
         std::to_string(20 + 7 * kCell) +
         "\" role=\"img\"><title>Messages by weekday and hour</title>";
  for (int h = 0; h < 24; h += 3) {
    out += "<text x=\"" + std::to_string(kLeft + h * kCell) +
           "\" y=\"14\" font-size=\"11\">" + std::to_string(h) + "</text>";
  }
  for (int d = 0; d < 7; ++d) {
    const int y = 20 + d * kCell;
    out += "<text x=\"0\" y=\"" + std::to_string(y + 15) +
           "\" font-size=\"11\">" + kWeekdayNames[d] + "</text>";
    for (int h = 0; h < 24; ++h) {
      const int64_t count =
          heat[static_cast<size_t>(d)][static_cast<size_t>(h)];
      const double share =
          static_cast<double>(count) / static_cast<double>(most);
      out += "<rect x=\"" + std::to_string(kLeft + h * kCell) + "\" y=\"" +
             std::to_string(y) + "\" width=\"" + std::to_string(kCell - 2) +
             "\" height=\"" + std::to_string(kCell - 2) +
             "\" fill=\"#c0392b\" fill-opacity=\"" +
             Number(count ? 0.1 + 0.9 * share : 0.03) + "\"><title>" +
             kWeekdayNames[d] + " " + std::to_string(h) +
             ":00: " + std::to_string(count) + "</title></rect>";
    }
  }
  out += "</svg>\n";
}

// The areas at a glance, ranked by messages, with their days where they
// have them.
void AreasTable(std::string& out, std::vector<AreaRow> rows) {
  if (rows.empty()) return;
  RankAreas(rows);
  out +=
      "<section><h2>Areas</h2>\n<table><caption>Areas by messages"
      "</caption><tr><th>#</th><th>Area</th><th>Messages</th><th>Bytes</th>"
      "<th>Senders</th><th>Share</th>";
  for (size_t d = 0; d < rows.front().days.size(); ++d) {
    out += "<th>Day " + std::to_string(d + 1) + "</th>";
  }
  out += "</tr>";
  for (size_t i = 0; i < rows.size(); ++i) {
    const AreaRow& row = rows[i];
    out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" +
           HtmlEscaped(row.name) + "</td><td class=\"n\">" +
           std::to_string(row.messages) + "</td><td class=\"n\">" +
           std::to_string(row.bytes) + "</td><td class=\"n\">" +
           std::to_string(row.senders) + "</td><td class=\"n\">" +
           Percent(ShareOf(row, rows)) + "</td>";
    for (const int64_t count : row.days) {
      out += "<td class=\"n\">" + std::to_string(count) + "</td>";
    }
    out += "</tr>";
  }
  out += "</table>\n</section>\n";
}

void Section(std::string& out, const std::string& title, const AreaStats& stats,
             size_t top) {
  out += "<section><h2>" + HtmlEscaped(title) + "</h2>\n<p>" +
         std::to_string(stats.messages()) + " messages, " +
         std::to_string(stats.bytes()) + " bytes";
  if (stats.first() && stats.last()) {
    out += ", " + IsoDay(*stats.first()) + " to " + IsoDay(*stats.last());
  }
  if (stats.undated() > 0) {
    out += "; " + std::to_string(stats.undated()) + " undated";
  }
  out += "</p>\n";
  DayChart(out, stats);
  HeatMap(out, stats);
  for (const Toplist& list : Toplists(stats, top)) {
    Table(out, list);
  }
  out += "</section>\n";
}

}  // namespace

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string StatsHtml(
    const std::vector<std::pair<std::string, const AreaStats*>>& areas,
    const AreaStats& all, const StatsLook& look,
    const std::vector<AreaRow>& rows) {
  const size_t top = look.top;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Area statistics</title><style>";
  out += kStyle;
  out += "</style></head><body>\n<h1>";
  out += look.node.empty() ? std::string("Area statistics")
                           : "Statistics of " + HtmlEscaped(look.node);
  out += "</h1>\n<p class=\"totals\">" + std::to_string(all.messages()) +
         " messages in " + std::to_string(areas.size()) +
         (areas.size() == 1 ? " area" : " areas");
  if (all.first() && all.last()) {
    out += ", " + IsoDay(*all.first()) + " to " + IsoDay(*all.last());
  }
  out += "</p>\n";
  for (const auto& [title, stats] : areas) Section(out, title, *stats, top);
  if (areas.size() > 1) {
    AreasTable(out, rows);
    Section(out, "All areas", all, top);
  }
  out += "</body></html>\n";
  return out;
}

}  // namespace msgscan
