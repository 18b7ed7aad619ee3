// The text is laid out for an 80-column mail: each toplist a table with its
// rank, a name column fitted in cells, and numbers to the right; each count
// of weekdays and hours a bar scaled to the longest.
#include "stats/stats_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "screen/shown.h"
#include "screen/utf8.h"

namespace msgscan {

namespace {

// The widest toplist row takes 73 columns: 3 for the rank, 2 for ". ", 38 for the name and three
// numbers of 10.
constexpr int kNameWidth = 38;
constexpr size_t kNumberWidth = 10;
constexpr int kBarWidth = 50;

// Pads on the left by bytes, so it suits ASCII numbers and heads: "7" in width 3 becomes two
// spaces and "7". Text longer than `width` is kept whole and pushes the rest of the row to the
// right.
std::string Right(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Collects the text line by line in `out_`, which only Line appends to. It keeps a reference to
// the look, which must outlive it, and Fit reuses `chars_` and `column_` as scratch space on each
// call.
class Writer {
 public:
  explicit Writer(const StatsLook& look) : look_(look) {}

  // `name` fitted to `width` cells, as the terminal shows it.
  std::string Fit(const std::string& name, int width) {
    chars_.clear();
    DecodeUtf8(name, chars_);
    Charsets& charsets = look_.charsets ? *look_.charsets : SystemCharsets();
    ShownColumn(chars_, width, look_.utf8, charsets, column_);
    std::string out;
    for (char32_t c : column_) AppendUtf8(c, out);
    return out;
  }

  // A toplist under `heading`: a row for each entry with its numbers.
  void List(const std::string& heading, const Toplist& list) {
    const std::vector<StatsEntry>& entries = list.entries;
    // An empty toplist leaves no trace, not even its heading.
    if (entries.empty()) return;
    // The extra 5 cells cover the rank and ". " of the rows below, so that the number heads stand
    // over their columns.
    std::string head = Fit(heading, kNameWidth + 5);
    for (const std::string& name : list.short_heads) {
      head += Right(name, kNumberWidth);
    }
    Line(head);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::string row = Right(std::to_string(i + 1), 3) + ". " +
                        Fit(entries[i].name, kNameWidth);
      // `cells` must return as many texts as there are short heads, or the columns no longer line
      // up.
      for (const std::string& cell : list.cells(entries[i])) {
        row += Right(cell, kNumberWidth);
      }
      Line(row);
    }
    Line("");
  }

  // Bars for `counts`, each labelled.
  void Bars(const std::string& heading, const std::vector<std::string>& labels,
            const std::vector<int64_t>& counts) {
    Line(heading);
    // `counts` must not be empty, as the largest is dereferenced, and `labels` needs an entry for
    // each count.
    const int64_t most = *std::max_element(counts.begin(), counts.end());
    for (size_t i = 0; i < counts.size(); ++i) {
      // Rounded up, so any count above zero shows at least one mark: with a most of 200, a count
      // of 1 gives (50 + 199) / 200 = 1, 200 gives 50 and 0 gives 0. When all counts are zero the
      // division is skipped.
      const int64_t length =
          most > 0 ? (counts[i] * kBarWidth + most - 1) / most : 0;
      Line("  " + labels[i] + Right(std::to_string(counts[i]), 8) + "  " +
           std::string(static_cast<size_t>(length), '#'));
    }
    Line("");
  }

  void Line(const std::string& line) {
    // Trailing blanks say nothing in a posting.
    const size_t end = line.find_last_not_of(' ');
    // A line that is empty or all blanks becomes a bare line feed.
    out_.append(line, 0, end == std::string::npos ? 0 : end + 1);
    out_ += '\n';
  }

  // Moves the text out, so it is the last call on a writer.
  std::string Take() { return std::move(out_); }

  // The areas ranked, with their numbers; then, where they have them,
  // their days.
  void Areas(std::vector<AreaRow> rows, const StatsPeriod& period) {
    // Sorts the writer's own copy, and both tables below follow this one order.
    RankAreas(rows);
    constexpr int kAreaName = 38;
    Line(Fit("Areas", kAreaName + 5) + Right("Msgs", 8) + Right("Bytes", 11) +
         Right("Senders", 8) + Right("Share", 6));
    for (size_t i = 0; i < rows.size(); ++i) {
      const AreaRow& row = rows[i];
      Line(Right(std::to_string(i + 1), 3) + ". " + Fit(row.name, kAreaName) +
           Right(std::to_string(row.messages), 8) +
           Right(std::to_string(row.bytes), 11) +
           Right(std::to_string(row.senders), 8) +
           Right(Percent(ShareOf(row, rows)), 6));
    }
    Line("");
    // The first row stands for all: its number of days sets the heads of the day table, so each
    // row should hold the same number. The period's start is needed to name the days.
    if (rows.empty() || rows.front().days.empty() || !period.since) return;
    // Seven days take 24 + 7 * 7 = 73 columns.
    constexpr int kDayName = 22;
    std::string head = Fit("By day", kDayName + 2);
    for (size_t d = 0; d < rows.front().days.size(); ++d) {
      // MM-DD of each day.
      head +=
          Right(IsoDay(*period.since + static_cast<int64_t>(d)).substr(5), 7);
    }
    Line(head);
    for (const AreaRow& row : rows) {
      std::string line = "  " + Fit(row.name, kDayName);
      for (const int64_t count : row.days) {
        line += Right(std::to_string(count), 7);
      }
      Line(line);
    }
    Line("");
  }

 private:
  const StatsLook& look_;
  std::u32string chars_;
  std::u32string column_;
  std::string out_;
};

}  // namespace

// Rounds to the nearest whole, halves away from zero: 0.125 gives "13%" and 0.004 gives "0%".
std::string Percent(double share) {
  return std::to_string(std::lround(share * 100.0)) + "%";
}

std::vector<Toplist> Toplists(const AreaStats& stats, size_t top) {
  // `cells` is a plain function pointer, so this lambda and those below can capture nothing.
  const auto messages = [](const StatsEntry& e) {
    return std::vector<std::string>{std::to_string(e.messages)};
  };
  std::vector<Toplist> lists;
  lists.push_back({"Senders",
                   false,
                   {"Msgs", "Chars", "Quoted"},
                   {"Messages", "Characters", "Quoted"},
                   stats.Senders(top),
                   [](const StatsEntry& e) {
                     return std::vector<std::string>{std::to_string(e.messages),
                                                     std::to_string(e.chars),
                                                     Percent(e.quoted)};
                   }});
  lists.push_back(
      {"Original content",
       true,
       {"Msgs", "Chars/msg"},
       {"Messages", "Characters a message"},
       stats.Originals(top, kLeastForShares),
       [](const StatsEntry& e) {
         // Whole division drops the remainder: 7 original characters in 2 messages show as 3. An
         // entry without messages shows 0 instead of dividing by zero.
         return std::vector<std::string>{
             std::to_string(e.messages),
             std::to_string(e.messages ? e.original / e.messages : 0)};
       }});
  lists.push_back({"Quoters",
                   true,
                   {"Msgs", "Quoted"},
                   {"Messages", "Quoted"},
                   stats.Quoters(top, kLeastForShares),
                   [](const StatsEntry& e) {
                     return std::vector<std::string>{std::to_string(e.messages),
                                                     Percent(e.quoted)};
                   }});
  const std::pair<const char*, std::vector<StatsEntry>> counted[] = {
      {"Receivers", stats.Receivers(top)},
      {"Subjects", stats.Subjects(top)},
      {"Nets", stats.Nets(top)},
      {"Software", stats.Software(top)},
  };
  // These four lists differ only in title and entries, and each has the message count as its
  // single column.
  for (const auto& [title, entries] : counted) {
    lists.push_back({title, false, {"Msgs"}, {"Messages"}, entries, messages});
  }
  return lists;
}

std::string AreasText(const std::vector<AreaRow>& rows,
                      const StatsPeriod& period, const StatsLook& look) {
  Writer w(look);
  w.Areas(rows, period);
  return w.Take();
}

std::string StatsText(const std::string& title, const AreaStats& stats,
                      const StatsLook& look) {
  Writer w(look);
  // Fitted so that a long area name cannot push the line past 79 cells.
  w.Line(w.Fit("Statistics of " + title, 79));
  std::string period = "  " + std::to_string(stats.messages()) + " messages, " +
                       std::to_string(stats.bytes()) + " bytes";
  if (stats.first() && stats.last()) {
    period += ", " + IsoDay(*stats.first()) + " to " + IsoDay(*stats.last());
  }
  w.Line(period);
  if (stats.undated() > 0) {
    w.Line("  " + std::to_string(stats.undated()) +
           " undated (their dates cannot be read)");
  }
  w.Line("");
  // Appended to the titles of the lists with a threshold, as in "Quoters (3+ msgs)".
  const std::string least = " (" + std::to_string(kLeastForShares) + "+ msgs)";
  for (const Toplist& list : Toplists(stats, look.top)) {
    w.List(list.least ? list.title + least : list.title, list);
  }
  // Without a first date both charts are left out.
  if (stats.first()) {
    const auto& days = stats.weekdays();
    w.Bars("By weekday",
           std::vector<std::string>(std::begin(kWeekdayNames),
                                    std::end(kWeekdayNames)),
           std::vector<int64_t>(days.begin(), days.end()));
    std::vector<std::string> hours;
    for (int h = 0; h < 24; ++h) {
      char text[8];
      // Two digits and a space, "00 " to "23 ", keep the labels equally wide so the bars start in
      // one column.
      std::snprintf(text, sizeof text, "%02d ", h);
      hours.emplace_back(text);
    }
    const auto& by_hour = stats.hours();
    w.Bars("By hour", hours,
           std::vector<int64_t>(by_hour.begin(), by_hour.end()));
  }
  return w.Take();
}

}  // namespace msgscan
