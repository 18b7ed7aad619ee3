#ifndef MSGSCAN_SCAN_LOG_LINES_H_
#define MSGSCAN_SCAN_LOG_LINES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "scan/log_writer.h"
#include "screen/held_record.h"
#include "screen/screen.h"
#include "text/layout.h"
#include "text/text.h"

namespace msgscan {

// The two places every piece of the report goes: the screen, then the log.
// A record line goes to the screen through `record`, which holds it until
// its text's character set is known.
struct Report {
  Screen& screen;
  HeldRecord& record;
  LogWriter& log;
  std::string column;  // the last column written, kept to reuse its storage
  // Counts the record lines ended, when given.
  int64_t* lines = nullptr;
};

// The stamp "mm-dd-yy hh:mm" of `time`.
Text BuildStamp(const CivilTime& time);

// `field` fitted to exactly `width` bytes: padded with spaces, or cut to
// width - 1 bytes and "*" when longer than the column.
Text FitColumn(const Text& field, int32_t width);
// The same, into `out`.
void FitColumnInto(std::string_view field, int32_t width, std::string& out);

// A record line's columns, fitted, and its line end, in one piece.
using RecordLine = std::array<char, kRecordLineLength + kReportLineEnd.size()>;

// Fits the fields of `header` (a message's header, kHeaderSize bytes) into
// `line` as EmitColumn writes them, when no column holds a control byte,
// and, with `ascii`, every field (up to its zero byte) is printable ASCII.
// Returns false otherwise; `line` is then of no use.
bool FitRecordLine(std::string_view header, bool ascii, RecordLine& line);

// Writes `line` (FitRecordLine) to the screen and the log, the same bytes as
// EmitColumn for each column and EndReportLine, when the screen takes the
// line as it stands (it shows the columns as the log has them, and sends
// none of them before the line's end). Returns false, having written
// nothing, otherwise.
bool WriteRecordLine(Report& report, const RecordLine& line);

// Writes `line` (FitRecordLine of `header`, fitted with no control byte) to
// the log, the same bytes as EmitColumn for each column and EndReportLine,
// and holds it on the screen column by column with each field as ReadField
// reads it from `header`, for a screen that draws the fields.
void HoldRecordLine(Report& report, std::string_view header,
                    const RecordLine& line);

// A line end inside a field would break its log line in two: each CR (0x0D)
// and LF (0x0A) of `column` becomes "?", in place.
void MaskLineEnds(std::string& column);

// Shows the header line for `time` and ends it, then appends it to the log;
// held back on the screen (a quiet run) or in the log (under --new) when
// asked, until a record line follows.
void WriteHeader(Report& report, const CivilTime& time,
                 bool hold_on_screen = false, bool hold_in_log = false);

// Writes `field` fitted to `width` to the record line on the screen, then to
// the log, with its line-end bytes masked (MaskLineEnds). On a terminal the
// screen shows the field itself, fitted to `width` cells in the record's
// character set.
void EmitColumn(Report& report, std::string_view field, int32_t width);

// Ends the record line on the screen, then in the log.
void EndReportLine(Report& report);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_LINES_H_
