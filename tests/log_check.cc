#include "log_check.h"

namespace msgscan::testing {

namespace {

constexpr std::string_view kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";
constexpr size_t kHeaderLine = 78 + 2;
constexpr size_t kRecordLine = 79 + 2;

}  // namespace

int CountRecordLines(std::string_view added) {
  if (added.size() < kHeaderLine || added.substr(0, kTitle.size()) != kTitle ||
      added.substr(kHeaderLine - 2, 2) != "\r\n") {
    return -1;
  }
  std::string_view records = added.substr(kHeaderLine);
  if (records.size() % kRecordLine != 0) return -1;
  for (size_t end = kRecordLine; end <= records.size(); end += kRecordLine) {
    if (records.substr(end - 2, 2) != "\r\n") return -1;
  }
  return static_cast<int>(records.size() / kRecordLine);
}

bool OnlyOwnTerminalSequences(std::string_view screen) {
  constexpr std::string_view kOwn[] = {"\x1b[H", "\x1b[2J", "\x1b[A",
                                       "\x1b[B", "\x1b[C",  "\x1b[D"};
  for (size_t i = 0; i < screen.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(screen[i]);
    if (c == 0x1b) {
      bool own = false;
      for (std::string_view seq : kOwn) {
        if (screen.substr(i, seq.size()) == seq) {
          own = true;
          i += seq.size() - 1;
          break;
        }
      }
      if (!own) return false;
    } else if ((c < 0x20 && c != '\r' && c != '\n' && c != '\a') || c == 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace msgscan::testing
