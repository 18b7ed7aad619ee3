/*
 * Recognises a high-water record in two steps: by file name before reading it, then by its text,
 * sender and subject.
 */
#include "source/high_water.h"

#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr std::string_view kMarkSubjects[] = {"HighWater mark",
                                              "High wadda' mark"};
constexpr std::string_view kLibrarySender = "-=|smapi internal|=-";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The whole name must match, so "01.msg" is refused.
bool MayBeHighWaterMark(std::string_view name) {
  return EqualsIgnoringCase(name, "1.msg");
}

bool IsHighWaterMark(std::string_view from, std::string_view subject,
                     bool has_text) {
  // Any real text rules a mark out, whatever the sender or subject says.
  if (has_text) return false;
  if (EqualsIgnoringCase(Trimmed(from), kLibrarySender)) return true;
  for (std::string_view mark : kMarkSubjects) {
    if (EqualsIgnoringCase(Trimmed(subject), mark)) return true;
  }
  return false;
}

}  // namespace msgscan
