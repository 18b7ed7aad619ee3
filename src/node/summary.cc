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

std::string PadTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::vector<std::string> SummaryLines(const std::vector<AreaSummary>& areas,
                                      bool to_you) {
  size_t title_width = 0;
  size_t count_width = 0;
  size_t personal_width = 0;
  int64_t total = 0;
  int64_t total_to_you = 0;
  int failed = 0;
  for (const AreaSummary& area : areas) {
    title_width = std::max(title_width, area.title.size());
    count_width = std::max(count_width, Messages(area.messages).size());
    personal_width = std::max(personal_width, ToYou(area.to_you).size());
    total += area.messages;
    total_to_you += area.to_you;
    if (area.status != 0) ++failed;
  }
  title_width = std::min(title_width, kTitleColumn);
  std::vector<std::string> lines{"Summary:"};
  for (const AreaSummary& area : areas) {
    std::string count = Messages(area.messages);
    count.insert(0, count_width - count.size(), ' ');
    if (to_you) {
      std::string personal = ToYou(area.to_you);
      personal.insert(0, personal_width - personal.size(), ' ');
      count += "  " + personal;
    }
    lines.push_back("  " + PadTo(area.title, title_width) + "  " + count +
                    "  " + Status(area.status));
  }
  lines.push_back("  " + std::to_string(areas.size()) + " areas, " +
                  Messages(total) +
                  (to_you ? ", " + ToYou(total_to_you) : std::string()) + ", " +
                  std::to_string(failed) + " failed");
  return lines;
}

}  // namespace msgscan
