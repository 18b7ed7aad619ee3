/*
 * Builds the statistics page as one string of HTML, with its style and SVG charts inline.
 * StatsHtml writes the head and totals, then has Section add a part for each area, and with more
 * than one area also a ranked table and a part for all together. Section in turn calls DayChart,
 * HeatMap and Table, which append to the same string, so the order of the calls is the order on
 * the page. The day chart first picks a stretch of days, then sorts its messages into bars, and
 * only then draws.
 */
#include "stats/stats_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "stats/stats_text.h"

namespace msgscan {

namespace {

// The class names here are those the functions below write: "n" for cells with numbers, "scroll"
// for the box that lets a wide table scroll by itself, "note" for remarks.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0 2em 1em 0;display:inline-table;"
    "vertical-align:top}"
    "th,td{padding:2px 8px;text-align:left}td.n{text-align:right}"
    "tr:nth-child(even){background:#f0f0f0}"
    "svg{display:block;margin-bottom:1em;max-width:100%;height:auto}"
    ".scroll{overflow-x:auto;max-width:100%;display:inline-block;"
    "vertical-align:top}"
    ".note{color:#666;font-size:90%}"
    "@media (max-width:600px){body{margin:0.5em}}";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A toplist as a table, its title the caption.
void Table(std::string& out, const Toplist& list) {
  // An empty list leaves no trace, not even its caption.
  if (list.entries.empty()) return;
  out += "<div class=\"scroll\"><table><caption>" + HtmlEscaped(list.title) +
         "</caption><tr><th>#</th>"
         "<th>Name</th>";
  for (const std::string& head : list.heads) out += "<th>" + head + "</th>";
  out += "</tr>";
  for (size_t i = 0; i < list.entries.size(); ++i) {
    out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" +
           HtmlEscaped(list.entries[i].name) + "</td>";
    // The cells must come in the order of the list's heads, since nothing else ties a value to its
    // column.
    for (const std::string& cell : list.cells(list.entries[i])) {
      out += "<td class=\"n\">" + cell + "</td>";
    }
    out += "</tr>";
  }
  out += "</table></div>\n";
}

// Days with messages further apart than this begin another stretch.
constexpr int64_t kFarApart = 180;
// A chart of more days than this is drawn by week, of more than
// kMostWeeks by month.
constexpr int64_t kMostDays = 120;
// This limit is in days too: a span of 730 days makes 105 weekly bars, and one of 731 goes by
// month.
constexpr int64_t kMostWeeks = 730;

// The days a chart draws: of the stretches of days with messages (days
// further apart than kFarApart begin another), the one that holds the most
// messages; those dated outside it (a message of 1970 in an area of 2020)
// are said, not drawn, so that they do not stretch the chart.
struct Stretch {
  // Both days belong to the stretch, so a single day has first equal to last.
  int64_t first = 0, last = 0;
  int64_t outside = 0;  // messages
};
// One pass in the map's day order, closing a stretch at each wide gap. With 3 messages on day 0, 2
// on day 100 and 4 on day 400, the gap of 100 joins and that of 300 parts: the result is days 0 to
// 100 with 5 messages, and 4 outside. Of equal stretches the earliest stays, as only a larger
// count replaces it.
Stretch BusiestStretch(const std::map<int64_t, int64_t>& days) {
  Stretch best, now;
  // Starting below zero lets the first stretch win whatever its count.
  int64_t best_count = -1, now_count = 0, all = 0;
  bool started = false;
  for (const auto& [day, count] : days) {
    all += count;
    if (started && day - now.last > kFarApart) {
      if (now_count > best_count) {
        best = now;
        best_count = now_count;
      }
      started = false;
    }
    if (!started) {
      now = {day, day, 0};
      now_count = 0;
      started = true;
    }
    now.last = day;
    now_count += count;
  }
  // No gap follows the last stretch, so it is compared here, after the loop.
  if (now_count > best_count) {
    best = now;
    best_count = now_count;
  }
  best.outside = all - best_count;
  return best;
}

// A bar of the chart: its first day and its messages.
struct Bucket {
  int64_t first = 0;
  int64_t count = 0;
};

// The stretch's messages by day, week or month (its `unit`).
std::vector<Bucket> BucketsOf(const std::map<int64_t, int64_t>& days,
                              const Stretch& stretch, std::string& unit) {
  // Both ends count, hence the 1 added.
  const int64_t span = stretch.last - stretch.first + 1;
  std::vector<Bucket> buckets;
  if (span <= kMostWeeks) {
    const int64_t size = span <= kMostDays ? 1 : 7;
    unit = size == 1 ? "day" : "week";
    // Rounded up, so that days left over get a bar: 121 days make 18 weeks, the last with only two
    // days of the stretch. Weeks run from the stretch's first day, not from a fixed weekday.
    buckets.resize(static_cast<size_t>((span + size - 1) / size));
    for (size_t b = 0; b < buckets.size(); ++b) {
      buckets[b].first = stretch.first + static_cast<int64_t>(b) * size;
    }
    for (const auto& [day, count] : days) {
      // The map still holds the days outside the stretch, and their index would fall outside the
      // buckets.
      if (day < stretch.first || day > stretch.last) continue;
      buckets[static_cast<size_t>((day - stretch.first) / size)].count += count;
    }
    return buckets;
  }
  unit = "month";
  const CivilTime from = CivilFromDays(stretch.first);
  const CivilTime to = CivilFromDays(stretch.last);
  // Calendar months touched, both ends included: November 2019 to February 2022 is 36 - 9 + 1 =
  // 28.
  const int months = (to.year - from.year) * 12 + (to.month - from.month) + 1;
  buckets.resize(static_cast<size_t>(months));
  for (int m = 0; m < months; ++m) {
    // Counted from 0 for January, so that division carries into the year: from November, m = 2
    // gives 12, which is month 1 of the next year. A bar starts on the 1st, so the first one can
    // begin before the stretch does.
    const int month = from.month - 1 + m;
    buckets[static_cast<size_t>(m)].first =
        DayNumber(from.year + month / 12, month % 12 + 1, 1);
  }
  for (const auto& [day, count] : days) {
    if (day < stretch.first || day > stretch.last) continue;
    const CivilTime t = CivilFromDays(day);
    // The same count of months as above without the 1, so the stretch's first month is bucket 0.
    const int month = (t.year - from.year) * 12 + (t.month - from.month);
    buckets[static_cast<size_t>(month)].count += count;
  }
  return buckets;
}

// What a bar of `unit` starting on `day` is called.
std::string BucketName(int64_t day, const std::string& unit) {
  // Cuts "2026-12-22" to "2026-12", as a monthly bar stands for no single day.
  if (unit == "month") return IsoDay(day).substr(0, 7);
  return unit == "week" ? "week of " + IsoDay(day) : IsoDay(day);
}

// The messages of the busiest stretch of days, as bars on a time axis with
// its dates and a scale, each bar's value on hover and in a table beside.
void DayChart(std::string& out, const AreaStats& stats) {
  const auto& days = stats.days();
  if (days.empty()) return;
  const Stretch stretch = BusiestStretch(days);
  std::string unit;
  const std::vector<Bucket> buckets = BucketsOf(days, stretch, unit);
  // The tallest bar sets the scale. It is taken from the buckets, not the days, because a week or
  // month adds several days up.
  int64_t most = 0;
  for (const Bucket& b : buckets) most = std::max(most, b.count);
  constexpr double kTop = 16, kHeight = 120, kLeft = 36;
  // The bars share 720 units, within limits: 120 bars get 6 each, 10 bars stop at 24 instead of
  // 72, and beyond 720 bars each keeps 1 and the chart grows wider.
  const double width =
      std::clamp(720.0 / static_cast<double>(buckets.size()), 1.0, 24.0);
  const double total = kLeft + width * static_cast<double>(buckets.size()) + 2;
  const double high = kTop + kHeight + 18;
  const std::string range =
      IsoDay(stretch.first) + " to " + IsoDay(stretch.last);
  out += "<svg class=\"days\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Number(total) + "\" height=\"" + Number(high) + "\" viewBox=\"0 0 " +
         Number(total) + " " + Number(high) +
         "\" role=\"img\"><title>Messages by " + unit + ", " + range +
         "</title>";
  // The scale: the busiest bar's count at the top, 0 at the axis.
  out += "<text x=\"" + Number(kLeft - 4) + "\" y=\"" + Number(kTop + 4) +
         "\" font-size=\"11\" text-anchor=\"end\">" + std::to_string(most) +
         "</text><text x=\"" + Number(kLeft - 4) + "\" y=\"" +
         Number(kTop + kHeight) +
         "\" font-size=\"11\" text-anchor=\"end\">0</text>";
  out += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + Number(kTop + kHeight) +
         "\" x2=\"" + Number(total) + "\" y2=\"" + Number(kTop + kHeight) +
         "\" stroke=\"#888\"/>";
  for (size_t b = 0; b < buckets.size(); ++b) {
    // Empty buckets keep their place on the axis but get no bar. Any bar drawn has a count above
    // zero, so `most` is above zero in the division below.
    if (buckets[b].count == 0) continue;
    const double h = kHeight * static_cast<double>(buckets[b].count) /
                     static_cast<double>(most);
    // SVG's y grows downwards, so a bar starts at the axis less its height. One unit of the width
    // is left as a gap, except where the bar would become thinner than 1.
    out += "<rect x=\"" + Number(kLeft + 1 + width * static_cast<double>(b)) +
           "\" y=\"" + Number(kTop + kHeight - h) + "\" width=\"" +
           Number(std::max(width - 1, 1.0)) + "\" height=\"" + Number(h) +
           "\" fill=\"#3a6ea5\"><title>" + BucketName(buckets[b].first, unit) +
           ": " + std::to_string(buckets[b].count) + "</title></rect>";
  }
  // The time axis: its first and last day.
  out += "<text x=\"" + Number(kLeft) + "\" y=\"" + Number(high - 3) +
         "\" font-size=\"11\">" + IsoDay(stretch.first) + "</text><text x=\"" +
         Number(total) + "\" y=\"" + Number(high - 3) +
         "\" font-size=\"11\" text-anchor=\"end\">" + IsoDay(stretch.last) +
         "</text>";
  out += "</svg>\n";
  if (stretch.outside > 0) {
    out += "<p class=\"note\">" + std::to_string(stretch.outside) +
           (stretch.outside == 1 ? " message" : " messages") +
           " dated outside " + range + ", not drawn.</p>\n";
  }
  // The table repeats the bars' values as text, folded away until opened, and leaves out empty
  // buckets as the chart does.
  out += "<details><summary>Messages by " + unit +
         "</summary><div class=\"scroll\"><table><tr><th>" + unit +
         "</th><th>Messages</th></tr>";
  for (const Bucket& b : buckets) {
    if (b.count == 0) continue;
    out += "<tr><td>" + BucketName(b.first, unit) + "</td><td class=\"n\">" +
           std::to_string(b.count) + "</td></tr>";
  }
  out += "</table></div></details>\n";
}

// Weekdays by hours, each cell as dark as its share of the busiest.
void HeatMap(std::string& out, const AreaStats& stats) {
  const auto& heat = stats.heat();
  int64_t most = 0;
  for (const auto& day : heat) {
    for (int64_t count : day) most = std::max(most, count);
  }
  // Without any message there is nothing to show, and the shares below would divide by zero.
  if (most == 0) return;
  // The distance from cell to cell; a cell is drawn 2 smaller, which leaves the gaps. The picture
  // comes to 40 + 24 * 22 = 568 wide and 20 + 7 * 22 + 30 = 204 high.
  constexpr int kCell = 22;
  constexpr int kLeft = 40;
  constexpr int kLegend = 30;  // below the cells
  const std::string wide = std::to_string(kLeft + 24 * kCell);
  const std::string high = std::to_string(20 + 7 * kCell + kLegend);
  out += "<svg class=\"heat\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         wide + "\" height=\"" + high + "\" viewBox=\"0 0 " + wide + " " +
         high + "\" role=\"img\"><title>Messages by weekday and hour</title>";
  // Every third hour is labelled, 0 to 21.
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
      // The opacity runs from 0.1 to 1 with the share, so even an hour with few messages stands
      // apart from an empty one. The legend below uses the same formula, and the two must change
      // together.
      out += "<rect x=\"" + std::to_string(kLeft + h * kCell) + "\" y=\"" +
             std::to_string(y) + "\" width=\"" + std::to_string(kCell - 2) +
             "\" height=\"" + std::to_string(kCell - 2) +
             "\" fill=\"#c0392b\" fill-opacity=\"" +
             Number(count ? 0.1 + 0.9 * share : 0.03) + "\"><title>" +
             kWeekdayNames[d] + " " + std::to_string(h) +
             ":00: " + std::to_string(count) + "</title></rect>";
    }
  }
  // The legend: the cells' shades from none to the busiest hour's count.
  const int y = 20 + 7 * kCell + 8;
  out += "<text x=\"0\" y=\"" + std::to_string(y + 14) +
         "\" font-size=\"11\">0</text>";
  constexpr int kShades = 5;
  for (int i = 0; i < kShades; ++i) {
    // Five shades make shares of 0, 0.25, 0.5, 0.75 and 1; with 8 messages in the busiest hour
    // they stand for 0, 2, 4, 6 and 8.
    const double share = static_cast<double>(i) / (kShades - 1);
    const int64_t count =
        static_cast<int64_t>(std::llround(share * static_cast<double>(most)));
    out += "<rect x=\"" + std::to_string(16 + i * kCell) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(kCell - 2) +
           "\" height=\"" + std::to_string(kCell - 6) +
           "\" fill=\"#c0392b\" fill-opacity=\"" +
           Number(i == 0 ? 0.03 : 0.1 + 0.9 * share) + "\"><title>" +
           (i == 0 ? std::string("none") : "about " + std::to_string(count)) +
           "</title></rect>";
  }
  out += "<text x=\"" + std::to_string(20 + kShades * kCell) + "\" y=\"" +
         std::to_string(y + 14) + "\" font-size=\"11\">" +
         "the busiest hour: " + std::to_string(most) +
         (most == 1 ? " message" : " messages") + "</text>";
  out += "</svg>\n";
}

// The areas at a glance, ranked by messages, with their days where they
// have them.
void AreasTable(std::string& out, std::vector<AreaRow> rows) {
  if (rows.empty()) return;
  RankAreas(rows);
  out +=
      "<section><h2>Areas</h2>\n<div class=\"scroll\"><table><caption>Areas by "
      "messages"
      "</caption><tr><th>#</th><th>Area</th><th>Messages</th><th>Bytes</th>"
      "<th>Senders</th><th>Share</th>";
  // The heads come from the first row alone, so all rows must cover the same days, or their counts
  // would stand under the wrong dates. The year is cut off: "2026-12-22" becomes "12-22".
  for (size_t d = 0; d < rows.front().days.size(); ++d) {
    out += "<th>" +
           IsoDay(rows.front().first_day + static_cast<int64_t>(d)).substr(5) +
           "</th>";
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
  out += "</table></div>\n</section>\n";
}

void Section(std::string& out, const std::string& title, const AreaStats& stats,
             size_t top) {
  out += "<section><h2>" + HtmlEscaped(title) + "</h2>\n<p>" +
         std::to_string(stats.messages()) + " messages, " +
         std::to_string(stats.bytes()) + " bytes";
  // An area may have no first and last day to show; the range is then left out.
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

// Replaces in a single pass, so the ampersands it adds are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Apostrophes pass unchanged, so the result suits element text and attributes in
// double quotes. UTF-8 passes whole, as the bytes of its longer characters are never one of these
// four.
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

// Each pointer in `areas` must be set, as it is followed without a test; NodeStats::Html leaves
// out areas whose figures were not kept. With no areas the page has only its heading and totals.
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
  // With a single area, the part for all would only say the same again.
  if (areas.size() > 1) {
    AreasTable(out, rows);
    Section(out, "All areas", all, top);
  }
  out += "</body></html>\n";
  return out;
}

}  // namespace msgscan
