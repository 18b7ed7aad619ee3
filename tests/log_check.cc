#include "log_check.h"

#include <locale.h>
#include <wchar.h>

namespace msgscan::testing {

namespace {

constexpr std::string_view kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";
constexpr size_t kHeaderLine = 78 + 2;
constexpr size_t kRecordLine = 79 + 2;

// The cells `line` takes on a UTF-8 terminal, as glibc's C.UTF-8 measures
// them (a control byte or what it cannot print is shown in one), or -1
// when it is not UTF-8.
int CellsOfUtf8(std::string_view line) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const locale_t before = uselocale(utf8);
  mbstate_t state{};
  int cells = 0;
  while (!line.empty() && cells >= 0) {
    wchar_t c;
    const size_t n = mbrtowc(&c, line.data(), line.size(), &state);
    if (n == 0 || n > line.size()) {
      cells = -1;
      break;
    }
    const int w = wcwidth(c);
    cells += c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || w < 0 ? 1 : w;
    line.remove_prefix(n);
  }
  uselocale(before);
  return cells;
}

}  // namespace

int CountRecordLines(std::string_view added) {
  if (added.size() < kHeaderLine || added.substr(0, kTitle.size()) != kTitle ||
      added.substr(kHeaderLine - 2, 2) != "\r\n") {
    return -1;
  }
  std::string_view records = added.substr(kHeaderLine);
  int count = 0;
  while (!records.empty()) {
    // A field's line-end bytes are masked: a record line is one line.
    const size_t end = records.find_first_of("\r\n");
    if (end == std::string_view::npos) return -1;
    const std::string_view line = records.substr(0, end);
    if (records.substr(end, 2) != "\r\n") return -1;
    // 79 bytes, or for a message in UTF-8 79 cells.
    if (line.size() != kRecordLine - 2 &&
        CellsOfUtf8(line) != static_cast<int>(kRecordLine - 2)) {
      return -1;
    }
    records.remove_prefix(end + 2);
    ++count;
  }
  return count;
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
