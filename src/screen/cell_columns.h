#ifndef MSGSCAN_SCREEN_CELL_COLUMNS_H_
#define MSGSCAN_SCREEN_CELL_COLUMNS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charsets.h"
#include "text/layout.h"

namespace msgscan {

// The columns of a message in UTF-8 as the log keeps them: fitted to their
// widths in the cells a UTF-8 terminal shows them in, not in bytes, so that
// the log holds as much of each field as the screen showed, and its line
// reads 79 cells wide. Such a line is longer than 79 bytes once it keeps a
// character beyond ASCII; the columns of any other message are fitted in
// bytes, and their line is 79 bytes.
class CellColumns {
 public:
  explicit CellColumns(Charsets& charsets) : charsets_(charsets) {}
  CellColumns(const CellColumns&) = delete;
  CellColumns& operator=(const CellColumns&) = delete;

  // `field` (valid UTF-8) fitted to exactly `width` cells into `out`, as
  // UTF-8: padded with spaces, or cut to width - 1 cells and "*" (see
  // FitCellsInto). Every character keeps its bytes, a control byte
  // included; each takes the cells a UTF-8 terminal shows it in.
  void FitInto(std::string_view field, int32_t width, std::string& out);

  // The columns of `line`, a record line that FitInto made, each ending
  // where its cells do; false when `line` is not one (its bytes are not
  // UTF-8, its cells are not 79, or a character lies across two columns).
  bool Split(std::string_view line,
             std::array<std::string_view, kColumnWidths.size()>& columns);

 private:
  Charsets& charsets_;
  std::u32string chars_;
  std::u32string fitted_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CELL_COLUMNS_H_
