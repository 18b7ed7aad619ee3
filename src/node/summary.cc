// The summary is a table, the same on a terminal, in a file and in a pipe:
// grep and awk read its rows, and a name of any length moves the columns
// rather than breaking a line.
#include "node/summary.h"

#include <algorithm>

namespace msgscan {

namespace {

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Outcome(const AreaSummary& area) {
  // A good run's outcome is "ok", unless it says more ("empty", or the
  // damaged messages it left out).
  if (area.status == 0 && area.outcome.empty() && area.damaged > 0) {
    return "ok, " + Count(area.damaged, "damaged message", "damaged messages") +
           " left out";
  }
  if (area.status == 0) return area.outcome.empty() ? "ok" : area.outcome;
  if (!area.outcome.empty()) return area.outcome;
  return "error " + std::to_string(area.status);
}

std::string PadTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightIn(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

bool HasNews(const AreaSummary& area, const SummaryShape& shape) {
  if (area.status != 0 || area.damaged > 0) return true;
  if (shape.to_me) return area.to_you > 0;
  return shape.fresh ? area.fresh > 0 : area.messages > 0;
}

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
  std::vector<size_t> widths(heading.size());
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::vector<std::string> lines{"Summary:"};
  for (const auto& row : rows) {
    std::string line = "  " + PadTo(row[0], widths[0]);
    for (size_t i = 1; i + 1 < row.size(); ++i) {
      line += "  " + RightIn(row[i], widths[i]);
    }
    lines.push_back(line + "  " + row.back());
  }
  std::string last =
      "  " + Count(static_cast<int64_t>(areas.size()), "area", "areas");
  last += ", " + Count(total.messages, "message", "messages");
  if (fresh) last += ", " + std::to_string(total.fresh) + " new";
  if (shape.to_you) last += ", " + std::to_string(total.to_you) + " to you";
  if (total.damaged > 0) {
    last += ", " + std::to_string(total.damaged) + " damaged";
  }
  lines.push_back(last + ", " + std::to_string(failed) + " failed");
  return lines;
}

}  // namespace msgscan
