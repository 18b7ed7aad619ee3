#ifndef MSGSCAN_SCAN_LINE_WRITER_H_
#define MSGSCAN_SCAN_LINE_WRITER_H_

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "scan/log_lines.h"
#include "scan/log_writer.h"
#include "screen/cell_columns.h"
#include "screen/charset.h"
#include "screen/screen.h"
#include "source/message.h"

namespace msgscan {

// Whether the four fields of `message` are printable ASCII, which reads
// the same in every character set.
bool FieldsArePrintable(const Message& message);

// Where a message's record line goes.
struct LineTargets {
  bool log = true;     // the log gets its bytes
  bool screen = true;  // the screen shows it
  bool bold = false;   // in bold, where the screen can show it
};

// One record line, fitted once: its bytes as the log has them (the four
// columns, then the line end) and its columns, each field with its fitted
// span of those bytes, which the log and the screen both take. A message in
// UTF-8 is fitted in cells (CellColumns), any other in bytes.
struct FittedLine {
  std::string_view bytes;
  std::array<RecordColumn, 4> columns;
  bool in_cells = false;
  // Fitted in bytes with no control byte: it may go out in one piece.
  bool whole = false;
  bool spans = false;  // `columns` are taken (LineWriter::Spans)
};

// The one writer of record lines: the columns of a message's four fields
// (sender, addressee, date, subject), fitted once (FittedLine), to the log
// and to the screen, which shows each in the character set chosen for the
// message. A line fitted whole (and, for a screen that draws the fields,
// of printable ASCII) goes out in one piece; the others column by column.
//
// The log's bytes are written column by column, each under the step of
// writing a column, and the line end under the date's, wherever its buffer
// fills: a failed write is met at its step. The screen then shows what it
// would have shown at that point, the columns up to the one whose write
// failed.
class LineWriter {
 public:
  // `log` null: a run that writes no log, whose lines go to the screen
  // alone. `charsets` measure the cells of a message in UTF-8; without them
  // every column is fitted in bytes.
  LineWriter(Screen& screen, LogWriter* log, Charsets* charsets = nullptr);

  // Shows the header line for `time` and ends it, then appends it to the
  // log. Held back on the screen (a quiet run) or in the log (under --new)
  // when asked, until a record line follows, and not written at all if
  // none does.
  void WriteHeader(const CivilTime& time, bool hold_on_screen,
                   bool hold_in_log);

  // Writes the record line of `message` to `targets`, in the character set
  // chosen for it (Message::charset).
  void Write(const Message& message, LineTargets targets);
  // Writes what was read of a message whose reading failed: with all four
  // fields read, its whole line; else the columns of the sender and the
  // addressee that were read, without a line end. A write that fails here
  // is passed over: the read's failure is the one to report.
  void WriteCut(const Message& message, bool log);

  // The run's count of messages now, for the log's note of what reached it.
  void NoteCount(int64_t messages) {
    if (log_) log_->NoteCount(messages);
  }

  // The columns of `message` with their fields alone (for the JSON lines
  // and the sysop's names); valid until the next call.
  std::span<const RecordColumn> Columns(const Message& message);

 private:
  // Write's work, under the date's step.
  void WriteLine(const Message& message, LineTargets targets);
  // Fits the line of `message` into `line_`.
  void Fit(const Message& message);
  // The columns of the line fitted, their spans taken the first time.
  std::span<const RecordColumn> Spans();
  // Whether the log has the columns of `message` fitted in cells: its
  // fields are UTF-8 beyond ASCII, and so is the character set chosen for
  // it.
  bool FitsInCells(const Message& message) const;
  // Writes the header held for the log, if one is.
  void LogHeader();
  // The log's bytes of the first `count` columns of `line_`, and the line
  // end when `end`; the number of columns written when a write fails is in
  // `written_`.
  void LogColumns(size_t count, bool end);
  // The same of the whole line.
  void LogLine();
  // Shows the first `count` columns, and the line end when `end`; with
  // `as_is`, the whole line, as it stands.
  void Show(size_t count, bool end, std::string_view charset, bool bold,
            bool as_is);

  Screen& screen_;
  LogWriter* const log_;
  std::optional<CellColumns> cells_;
  std::string log_header_;
  FittedLine line_;
  const Message* message_ = nullptr;    // whose line is fitted
  std::array<RecordColumn, 4> fields_;  // Columns(): the fields alone
  // What the fitted line's bytes lie in: a line fitted whole, or one built
  // column by column.
  RecordLine whole_{};
  std::string built_;
  std::string column_;  // one column as it is fitted
  size_t written_ = 0;  // columns whose log bytes are written
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LINE_WRITER_H_
