/*
 * Replaces each decoded character with one the terminal can show, and only then counts cells, so
 * that a column is fitted by what is drawn.
 */
#include "screen/shown.h"

#include <algorithm>

#include "screen/cells.h"
#include "screen/cp437.h"

namespace msgscan {

namespace {

// `c` as a terminal shows it (see ToShown).
char32_t ShownChar(char32_t c, bool utf8, Charsets& charsets) {
  // The glyph goes on through the test below, being mostly beyond ASCII itself: 0x07 becomes a
  // bullet, which turns into "?" without UTF-8.
  if (c < 0x20 || c == 0x7F) {
    c = Cp437CodePoint(static_cast<unsigned char>(c));
  } else if (c >= 0x80 && c <= 0x9F) {
    c = kReplacement;
  }
  if (!utf8) {
    if (c >= 0x80) c = U'?';
  } else if (c >= 0x80 && charsets.CellWidth(c) < 0) {
    c = kReplacement;
  }
  return c;
}

}  // namespace

void ToShown(std::u32string& chars, bool utf8, Charsets& charsets) {
  for (char32_t& c : chars) c = ShownChar(c, utf8, charsets);
}

int ShownCellsOf(char32_t c, Charsets& charsets) {
  return CellsOf(ShownChar(c, true, charsets), true, charsets);
}

int CellsOf(char32_t c, bool utf8, Charsets& charsets) {
  // Without UTF-8, ToShown has left only ASCII, one cell each.
  if (c < 0x80 || !utf8) return 1;
  // A negative width, which marks an unprintable character, counts as 0.
  return std::clamp(charsets.CellWidth(c), 0, 2);
}

void ShownColumn(std::u32string& chars, int32_t width, bool utf8,
                 Charsets& charsets, std::u32string& out) {
  ToShown(chars, utf8, charsets);
  FitCellsInto(
      chars, width,
      [utf8, &charsets](char32_t c) { return CellsOf(c, utf8, charsets); },
      out);
}

}  // namespace msgscan
