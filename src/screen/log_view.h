#ifndef MSGSCAN_SCREEN_LOG_VIEW_H_
#define MSGSCAN_SCREEN_LOG_VIEW_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/charsets.h"
#include "screen/cell_columns.h"
#include "screen/shown.h"

namespace msgscan {

// Shows the lines of a report log for reading. The log keeps each record
// line in its message's bytes, and cannot say which character set a kludge
// named: a record line of 79 bytes is decoded on its own, as UTF-8 when its
// bytes are UTF-8 beyond ASCII, else in the default character set, column
// by column and fitted to its width in cells. A longer line of UTF-8 that
// is 79 cells wide, in four columns of their widths, is the record line of
// a message in UTF-8, whose columns the log fitted in cells (CellColumns):
// it is shown column by column as it stands, as the screen showed it. A
// character that a column's "*" cut is dropped, and the column keeps its width.
// Any other line (a header, a torn line) is decoded the same way as a whole.
// What is shown is what a terminal shows: control characters as glyphs, and "?"
// beyond ASCII when the reader's locale is not UTF-8.
class LogView {
 public:
  // `utf8`: the reader's locale is UTF-8. `default_charset` is an iconv
  // name.
  LogView(bool utf8, Charsets& charsets, const std::string& default_charset);

  // Appends `line` (without its line end) to `out` as it reads, in UTF-8.
  void Show(std::string_view line, std::string& out);

 private:
  void ShowRecord(std::string_view line, std::string& out);
  // Shows `columns_`, split from a record line fitted in cells.
  void ShowCellRecord(std::string& out);
  // Decodes `bytes` onto the buffer in the character set `charset`.
  void Decode(std::string_view bytes, const std::string& charset);
  void Append(const std::u32string& chars, std::string& out);

  ShownText shown_;
  CellColumns cells_;
  std::array<std::string_view, kColumnWidths.size()> columns_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_LOG_VIEW_H_
