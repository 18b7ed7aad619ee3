#ifndef MSGSCAN_SCREEN_CELLS_H_
#define MSGSCAN_SCREEN_CELLS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace msgscan {

// The cells a character takes on the terminal: 0, 1 or 2.
using CellWidthFn = std::function<int(char32_t)>;

// `out` becomes `chars` fitted to exactly `width` cells, the terminal's form
// of a column (it keeps its storage):
// padded with spaces, or, when wider, cut to width - 1 cells and "*". A cut
// never splits a character: a double-width one that would cross the limit
// becomes a space, and zero-width marks stay with the character before them
// (a mark with none before it is set on a space). Every character of `chars`
// must have a width of 0 to 2.
void FitCellsInto(const std::u32string& chars, int32_t width,
                  const CellWidthFn& cells, std::u32string& out);

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CELLS_H_
