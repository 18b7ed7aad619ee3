#ifndef MSGSCAN_SCREEN_SHOWN_H_
#define MSGSCAN_SCREEN_SHOWN_H_

#include <cstdint>
#include <string>

#include "platform/charsets.h"

namespace msgscan {

// Turns decoded code points into what a terminal shows, in place: control
// characters as their code page 437 glyphs, C1 controls and characters the
// terminal cannot print as U+FFFD, and everything beyond ASCII as "?" when
// the terminal is not `utf8`.
void ToShown(std::u32string& chars, bool utf8, Charsets& charsets);

// The cells that `c` (as ToShown leaves it) takes: 0, 1 or 2.
int CellsOf(char32_t c, bool utf8, Charsets& charsets);

// A decoded column as the terminal shows it: `chars` made shown (in place)
// and fitted to exactly `width` cells.
std::u32string ShownColumn(std::u32string& chars, int32_t width, bool utf8,
                           Charsets& charsets);

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SHOWN_H_
