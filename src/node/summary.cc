// The summary is a table, the same on a terminal, in a file and in a pipe:
// grep and awk read its rows, so a row is never broken; and it fits 79
// columns, so a long name gives way (cut with '*', as the record lines cut
// a field), then a long outcome.
#include "node/summary.h"

#include <algorithm>

#include "text/ascii.h"

namespace msgscan {

namespace {

std::string Outcome(const AreaSummary& area) {
  // A good run's outcome is "ok", unless it says more ("empty", or the
  // damaged messages it left out).
  if (area.status == 0 && area.outcome.empty() && area.damaged > 0) {
    return "ok, " +
           CountOf(area.damaged, "damaged message", "damaged messages") +
           " left out";
  }
  if (area.status == 0) return area.outcome.empty() ? "ok" : area.outcome;
  if (!area.outcome.empty()) return area.outcome;
  return "error " + std::to_string(area.status);
}

// A row's width, and the least of a name that a cut leaves.
constexpr size_t kRowWidth = 79;
constexpr size_t kShortestName = 20;
// "ok, 12345 damaged messages left out"
constexpr size_t kLongOutcome = 35;

// `text` cut to `width` bytes with a '*' in its last, where it is longer;
// a UTF-8 character is never cut in two.
std::string Fit(std::string text, size_t width) {
  if (text.size() <= width || width == 0) return text;
  size_t keep = width - 1;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  text.resize(keep);
  return text + "*";
}

// The widths are compared before the subtraction because size_t would wrap to a huge count when
// the text is wider than the column.
std::string RightIn(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

bool HasNews(const AreaSummary& area, const SummaryShape& shape) {
  if (area.status != 0 || area.damaged > 0) return true;
  if (shape.to_me) return area.to_you > 0;
  return shape.fresh ? area.fresh > 0 : area.messages > 0;
}

namespace {

// The widths of the columns of `rows` in a row of kRowWidth, the last (the
// outcome) as far as it may go. The numbers' columns keep their widths: the
// name gives way first, then the outcome.
std::vector<size_t> WidthsOf(
    const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths(rows.front().size());
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  size_t fixed = 2 + 2;
  for (size_t i = 1; i + 1 < widths.size(); ++i) fixed += widths[i] + 2;
  const size_t room = kRowWidth > fixed ? kRowWidth - fixed : 0;
  // An outcome longer than a damaged count's (one naming another area) is
  // cut rather than cut every name.
  const size_t claim = std::min(widths.back(), kLongOutcome);
  if (widths[0] + claim > room) {
    const size_t shortest = std::min(widths[0], kShortestName);
    widths[0] = std::max(shortest, room > claim ? room - claim : 0);
  }
  widths.back() = room > widths[0] ? room - widths[0] : 0;
  return widths;
}

}  // namespace

std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      const SummaryShape& shape) {
  // Under --to-me what is new to the sysop is the mail to him: the count
  // of every new message would say something else.
  const bool fresh = shape.fresh && !shape.to_me;
  // The heading and the rows, a cell each column; the numbers right-aligned.
  std::vector<std::string> heading{"area", "messages"};
  if (fresh) heading.push_back("new");
  if (shape.to_you) heading.push_back("to you");
  heading.push_back("outcome");
  std::vector<std::vector<std::string>> rows{heading};
  AreaSummary total;
  int failed = 0;
  for (const AreaSummary& area : areas) {
    total.messages += area.messages;
    total.fresh += area.fresh;
    total.to_you += area.to_you;
    total.damaged += area.damaged;
    if (area.status != 0) ++failed;
    if (shape.only_news && !HasNews(area, shape)) continue;
    std::vector<std::string> row{area.name, std::to_string(area.messages)};
    if (fresh) row.push_back(std::to_string(area.fresh));
    if (shape.to_you) row.push_back(std::to_string(area.to_you));
    row.push_back(Outcome(area));
    rows.push_back(std::move(row));
  }
  std::vector<size_t> widths = WidthsOf(rows);
  const size_t outcome = widths.back();
  std::vector<std::string> lines{"Summary:"};
  for (auto& row : rows) {
    row[0] = Fit(row[0], widths[0]);
    row.back() = Fit(row.back(), outcome);
    std::string line = "  " + PaddedTo(row[0], widths[0]);
    for (size_t i = 1; i + 1 < row.size(); ++i) {
      line += "  " + RightIn(row[i], widths[i]);
    }
    lines.push_back(line + "  " + row.back());
  }
  std::string last =
      "  " + CountOf(static_cast<int64_t>(areas.size()), "area", "areas");
  last += ", " + CountOf(total.messages, "message", "messages");
  if (fresh) last += ", " + std::to_string(total.fresh) + " new";
  if (shape.to_you) last += ", " + std::to_string(total.to_you) + " to you";
  if (total.damaged > 0) {
    last += ", " + std::to_string(total.damaged) + " damaged";
  }
  lines.push_back(last + ", " + std::to_string(failed) + " failed");
  return lines;
}

}  // namespace msgscan
