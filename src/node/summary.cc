#include "node/summary.h"

#include <algorithm>

#include "text/run_error.h"

namespace msgscan {

namespace {

// The widest title the summary makes room for; a longer one pushes its own
// line's columns on.
constexpr size_t kTitleColumn = 48;

std::string Status(int status) {
  if (status == 0) return "ok";
  if (status > 128) return "stopped";
  return "error " + std::to_string(status) + " (" +
         std::string(ErrorMessage(status).view()) + ")";
}

std::string Messages(int64_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

std::string ToYou(int64_t count) { return std::to_string(count) + " to you"; }

std::string New(int64_t count) { return std::to_string(count) + " new"; }

std::string PadTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      bool to_you, bool fresh) {
  // The counts of an area (or of them all), a column each.
  auto counts = [&](const AreaSummary& area) {
    std::vector<std::string> cells{Messages(area.messages)};
    if (fresh) cells.push_back(New(area.fresh));
    if (to_you) cells.push_back(ToYou(area.to_you));
    return cells;
  };
  size_t title_width = 0;
  std::vector<size_t> widths;
  AreaSummary total;
  int failed = 0;
  for (const AreaSummary& area : areas) {
    title_width = std::max(title_width, area.title.size());
    const std::vector<std::string> cells = counts(area);
    widths.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      widths[i] = std::max(widths[i], cells[i].size());
    }
    total.messages += area.messages;
    total.fresh += area.fresh;
    total.to_you += area.to_you;
    if (area.status != 0) ++failed;
  }
  title_width = std::min(title_width, kTitleColumn);
  std::vector<std::string> lines{"Summary:"};
  for (const AreaSummary& area : areas) {
    std::string line = "  " + PadTo(area.title, title_width);
    const std::vector<std::string> cells = counts(area);
    for (size_t i = 0; i < cells.size(); ++i) {
      line += "  " + std::string(widths[i] - cells[i].size(), ' ') + cells[i];
    }
    lines.push_back(line + "  " + Status(area.status));
  }
  std::string last = "  " + std::to_string(areas.size()) + " areas";
  for (const std::string& cell : counts(total)) last += ", " + cell;
  lines.push_back(last + ", " + std::to_string(failed) + " failed");
  return lines;
}

}  // namespace msgscan
