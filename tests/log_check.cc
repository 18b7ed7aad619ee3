/*
 * Checks captured log text and terminal output against fixed byte layouts and counts substrings;
 * the functions share no state and read only the views they are given.
 */
#include "log_check.h"

namespace msgscan::testing {

namespace {

constexpr std::string_view kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";
constexpr size_t kHeaderLine = 78 + 2;
constexpr size_t kRecordLine = 79 + 2;

}  // namespace

int CountRecordLines(std::string_view added) {
  // The length test comes first, since a later substr would throw when it starts past the end.
  if (added.size() < kHeaderLine || added.substr(0, kTitle.size()) != kTitle ||
      added.substr(kHeaderLine - 2, 2) != "\r\n") {
    return -1;
  }
  std::string_view records = added.substr(kHeaderLine);
  // A header alone gives 0 records; 242 bytes in total leave 162, which is 2.
  if (records.size() % kRecordLine != 0) return -1;
  for (size_t end = kRecordLine; end <= records.size(); end += kRecordLine) {
    std::string_view line = records.substr(end - kRecordLine, kRecordLine);
    if (line.substr(kRecordLine - 2) != "\r\n") return -1;
    // A field's line-end bytes are masked: a record line is one line.
    if (line.substr(0, kRecordLine - 2).find_first_of("\r\n") !=
        std::string_view::npos) {
      return -1;
    }
  }
  return static_cast<int>(records.size() / kRecordLine);
}

bool TerminalOutputIsInert(std::string_view screen, bool utf8) {
  constexpr std::string_view kClear = "\x1b[H\x1b[2J";
  if (screen.substr(0, kClear.size()) == kClear) {
    screen.remove_prefix(kClear.size());
  }
  for (size_t i = 0; i < screen.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(screen[i]);
    if (c == '\r') {
      // A pseudo-terminal turns the LF of a line end into CR LF.
      std::string_view rest = screen.substr(i + 1);
      // For CR CR LF this skips the second CR; the step below lands on the LF and the loop moves
      // past it.
      if (rest.starts_with("\r\n")) ++i;
      if (!rest.starts_with("\n") && !rest.starts_with("\r\n")) return false;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) return false;
    if (c < 0x80) continue;
    if (!utf8) return false;
    // A well-formed UTF-8 character of 2 to 4 bytes, and no C1 control.
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // Length 0 means a stray continuation byte, or C0 or C1, which cannot start a character.
    if (length == 0 || i + length > screen.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(screen[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    if (c == 0xC2 && static_cast<unsigned char>(screen[i + 1]) < 0xA0) {
      return false;
    }
    i += length - 1;
  }
  return true;
}

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  // Moving on by one finds overlaps: "aa" stands twice in "aaa". An empty part matches at each
  // position, the end included.
  for (size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace msgscan::testing
