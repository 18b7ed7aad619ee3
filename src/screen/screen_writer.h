#ifndef MSGSCAN_SCREEN_SCREEN_WRITER_H_
#define MSGSCAN_SCREEN_SCREEN_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/charset.h"
#include "text/layout.h"

namespace msgscan {

inline constexpr int kScreenWidth = 80;

// One column of a record line: the field's own bytes, the same fitted to
// its `width` as the log has them, and the width; views into the message
// and its fitted line, valid while the line is written.
struct RecordColumn {
  std::string_view field;
  std::string_view fitted;
  int32_t width = 0;
  bool plain = false;  // `fitted` holds no control byte
};

// Writes items at a cursor on an 80-column line, adding the bytes to what
// the console holds, which decides when they go out. The two kinds of
// output, a terminal and a file or pipe, each have their own writer.
class ScreenWriter {
 public:
  explicit ScreenWriter(Console& console)
      : console_(console), pending_(console.held()) {}
  virtual ~ScreenWriter() = default;

  // An item of the program's own (code page 437 bytes).
  virtual void Write(std::string_view item) = 0;
  // A file name (UTF-8 where its bytes are).
  virtual void WriteName(std::string_view name) = 0;
  // The columns of one record line, whose fields are in the character set
  // `charset` (the one chosen for the message; empty where its fields are
  // printable ASCII); in bold where the output can show it, when `bold`.
  virtual void WriteRecord(std::span<const RecordColumn> columns,
                           std::string_view charset, bool bold) = 0;
  // Clears the screen and puts the cursor at the top left.
  virtual void Clear() = 0;
  // A line of the program's own (UTF-8) on a line of its own, never broken
  // however wide it is: a row of a table.
  virtual void WriteRow(std::string_view row) {
    if (column_ != 1) NewLine();
    pending_.append(row);
    EndLine();
  }
  // Whether WriteRecord draws the columns' fields, not only their fitted
  // bytes.
  virtual bool DrawsFields() const { return true; }
  // Whether a line of `length` bytes may go out through WriteLineAsIs: the
  // cursor is in column 1 and the line is shorter than the screen is wide.
  bool MayWriteAsIs(size_t length) const {
    return column_ == 1 && length < static_cast<size_t>(kScreenWidth);
  }
  // A whole record line with its end that MayWriteAsIs allowed, whose
  // columns show as the log has them (no control byte; printable ASCII,
  // where the writer draws the fields): the same bytes as WriteRecord and
  // EndLine.
  void WriteLineAsIs(std::string_view line) {
    pending_.append(line);
    column_ = 1;
    FlushIfDue();
  }

  // Ends the line; the console sends it when it is due.
  void EndLine() {
    NewLine();
    FlushIfDue();
  }
  // Hands what the console holds on (not while it holds an area's).
  void Flush() { console_.Send(); }
  // Sends everything out and waits until the output has it.
  void Send() { console_.Flush(); }
  // Takes the cursor as standing in column 1 (after another program wrote).
  void ResetColumn() { column_ = 1; }
  int column() const { return column_; }
  // Whether a terminal may be sent the escapes that mark a line (not a
  // dumb one).
  void AllowMarks(bool allowed) { marks_ = allowed; }
  // Whether the output went away or failed: a block sent was not taken.
  bool gone() const { return console_.gone(); }

 protected:
  // CR LF, and the cursor in column 1.
  void NewLine();
  // Ends the line first when the cursor is not in column 1 and `width`
  // cells would not fit in the rest of it; an empty item always fits.
  void FitItem(int width);
  // Tells the console that bytes were added, which sends them when due.
  void FlushIfDue() { console_.Added(); }

  Console& console_;
  // What the console holds, where the screen's bytes are added.
  std::string& pending_;
  int column_ = 1;
  bool marks_ = true;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SCREEN_WRITER_H_
