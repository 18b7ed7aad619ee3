#ifndef MSGSCAN_SCAN_LOG_LINES_H_
#define MSGSCAN_SCAN_LOG_LINES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "source/message.h"
#include "text/layout.h"
#include "text/text.h"

namespace msgscan {

// The stamp "mm-dd-yy hh:mm" of `time`.
Text BuildStamp(const CivilTime& time);

// `field` fitted to exactly `width` bytes: padded with spaces, or cut to
// width - 1 bytes and "*" when longer than the column.
Text FitColumn(const Text& field, int32_t width);
// The same, into `out`.
void FitColumnInto(std::string_view field, int32_t width, std::string& out);

// A record line's columns, fitted, and its line end, in one piece.
using RecordLine = std::array<char, kRecordLineLength + kReportLineEnd.size()>;

// Fits the fields of `message` into `line` as the columns are fitted
// (FitColumnInto), with its line end, when no byte a column keeps is a
// control byte; false otherwise, when `line` is of no use.
bool FitRecordLine(const Message& message, RecordLine& line);

// A line end inside a field would break its log line in two: each CR (0x0D)
// and LF (0x0A) of `column` becomes "?", in place.
void MaskLineEnds(std::string& column);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_LINES_H_
