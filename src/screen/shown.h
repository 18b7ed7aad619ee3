#ifndef MSGSCAN_SCREEN_SHOWN_H_
#define MSGSCAN_SCREEN_SHOWN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charsets.h"
#include "screen/cell_cache.h"
#include "screen/charset.h"

namespace msgscan {

// Turns decoded code points into what a terminal shows, in place: control
// characters as their code page 437 glyphs, C1 controls and characters the
// terminal cannot print as U+FFFD, and everything beyond ASCII as "?" when
// the terminal is not `utf8`.
void ToShown(std::u32string& chars, bool utf8, Charsets& charsets);

// The cells that `c` (as ToShown leaves it) takes: 0, 1 or 2.
int CellsOf(char32_t c, bool utf8, Charsets& charsets);

// The cells that `c`, as it is, takes once a UTF-8 terminal shows it
// (ToShown, then CellsOf): 0, 1 or 2.
int ShownCellsOf(char32_t c, Charsets& charsets);

// A decoded column as the terminal shows it: `chars` made shown (in place)
// and fitted to exactly `width` cells, into `out`.
void ShownColumn(std::u32string& chars, int32_t width, bool utf8,
                 Charsets& charsets, std::u32string& out);

// Text as a terminal shows it, decoded piece by piece into one buffer that
// is reused from one piece to the next: what the terminal drawer and the
// log view both draw with.
class ShownText {
 public:
  // `utf8`: the terminal is UTF-8. `default_charset` (an iconv name) is
  // what text that says nothing of its own is decoded in.
  ShownText(bool utf8, Charsets& charsets, const std::string& default_charset)
      : utf8_(utf8),
        charsets_(charsets),
        message_charsets_(charsets, default_charset) {}
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;

  MessageCharsets& message_charsets() { return message_charsets_; }
  // The buffer, emptied.
  std::u32string& Clear() {
    chars_.clear();
    return chars_;
  }
  // Decodes `bytes` in the character set `name` onto the buffer.
  void Decode(std::string_view name, std::string_view bytes) {
    message_charsets_.Decode(name, bytes, chars_);
  }
  // The buffer made shown (ToShown), in place.
  std::u32string& Shown() {
    ToShown(chars_, utf8_, charsets_);
    return chars_;
  }
  // The buffer as a column of `width` cells (ShownColumn), valid until the
  // next call.
  const std::u32string& Column(int32_t width) {
    ShownColumn(chars_, width, utf8_, charsets_, column_);
    return column_;
  }
  int Cells(char32_t c) { return CellsOf(c, utf8_, charsets_); }

 private:
  const bool utf8_;
  CellCache charsets_;
  MessageCharsets message_charsets_;
  std::u32string chars_;
  std::u32string column_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SHOWN_H_
