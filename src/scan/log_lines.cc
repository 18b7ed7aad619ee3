#include "scan/log_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// `value` as exactly `digits` decimal digits, zero-padded (its lowest ones).
Text Digits(int value, int digits) {
  std::string out(digits, '0');
  for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 10) {
    out[i] = static_cast<char>('0' + value % 10);
  }
  return Text(out);
}

}  // namespace

Text BuildStamp(const CivilTime& time) {
  // The date reads mm-dd-yyyy and the time hh:mm:ss; the stamp keeps the
  // month, the day, the last two digits of the year, the hour and the minute.
  Text dash("-");
  Text colon(":");
  Text date = Digits(time.month, 2) + dash + Digits(time.day, 2) + dash +
              Digits(time.year, 4);
  Text clock = Digits(time.hour, 2) + colon + Digits(time.minute, 2) + colon +
               Digits(time.second, 2);
  Text both = date + clock;
  return LeftText(both, 6) + MidText(both, 9, 2) + Text(" ") +
         MidText(both, 11, 5);
}

namespace {

// Where the first byte below 0x20 lies among the first `reach` bytes at
// `at`, or `reach` when none does. It reads whole eight-byte words, as far
// as `reach` rounded up to eight.
size_t ControlWithin(const char* at, size_t reach) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  for (size_t word_at = 0; word_at < reach; word_at += 8) {
    uint64_t word;
    std::memcpy(&word, at + word_at, 8);
    if constexpr (std::endian::native == std::endian::big) {
      word = __builtin_bswap64(word);
    }
    // The lowest high bit set marks the first such byte.
    const uint64_t marks = (word - 0x20 * kOnes) & ~word & kHigh;
    if (marks != 0) {
      return std::min(reach, word_at + std::countr_zero(marks) / 8);
    }
  }
  return reach;
}

constexpr size_t RoundUpToWord(size_t n) { return (n + 7) / 8 * 8; }

}  // namespace

void FitColumnInto(std::string_view field, int32_t width, std::string& out) {
  // A longer field keeps its first width - 1 bytes and gets "*"; any other
  // is padded with spaces to the width.
  if (width < 1) {
    out.clear();
    return;
  }
  const size_t w = static_cast<size_t>(width);
  out.resize(w);
  if (field.size() > w) {
    std::memcpy(out.data(), field.data(), w - 1);
    out[w - 1] = '*';
  } else {
    // An empty field may have no bytes at all to point to.
    const size_t n = field.size();
    if (n > 0) std::memcpy(out.data(), field.data(), n);
    std::memset(out.data() + n, ' ', w - n);
  }
}

namespace {

// A record line's column and the header slot it comes from.
struct LineColumn {
  size_t slot;  // where its slot begins
  size_t size;
  size_t width;
};
// In the order they are written.
constexpr LineColumn kLineColumns[] = {
    {kSenderAt, kSenderSlot, kSenderWidth},
    {kAddresseeAt, kAddresseeSlot, kAddresseeWidth},
    {kDateAt, kDateSlot, kDateWidth},
    {kSubjectAt, kSubjectSlot, kSubjectWidth}};

}  // namespace

bool FitRecordLine(std::string_view header, bool ascii, RecordLine& line) {
  // Control bytes are looked for in whole words, which stay in the header.
  static_assert(std::all_of(std::begin(kLineColumns), std::end(kLineColumns),
                            [](const LineColumn& column) {
                              return column.width <= column.size &&
                                     column.slot + RoundUpToWord(column.size) <=
                                         kHeaderSize;
                            }));
  char* at = line.data();
  for (const LineColumn& column : kLineColumns) {
    const char* slot = header.data() + column.slot;
    // A field one byte wider than its column is cut like any longer one, so
    // the bytes past that do not change the column. They count where the
    // whole field must be printable ASCII.
    const size_t reach =
        ascii ? column.size : std::min(column.size, column.width + 1);
    // The field ends at its first zero byte. Any other control byte before
    // that may change the column (FitColumnInto, MaskLineEnds): such a line
    // is left to the columns.
    const size_t length = ControlWithin(slot, reach);
    if (length < reach && slot[length] != '\0') return false;
    if (ascii && !IsPrintableAscii(std::string_view(slot, length))) {
      return false;
    }
    // As FitColumnInto fits it.
    std::memcpy(at, slot, column.width);
    if (length > column.width) {
      at[column.width - 1] = '*';
    } else {
      std::memset(at + length, ' ', column.width - length);
    }
    at += column.width;
  }
  std::memcpy(at, kReportLineEnd.data(), kReportLineEnd.size());
  return true;
}

bool WriteRecordLine(Report& report, const RecordLine& line) {
  const std::string_view columns(line.data(), kRecordLineLength);
  if (!report.screen.MayWriteAsIs(columns.size())) return false;
  if (!report.log.WouldWrite(line.size())) {
    report.screen.WriteLineAsIs(std::string_view(line.data(), line.size()));
    report.log.Write(std::string_view(line.data(), line.size()));
  } else {
    // Column by column, screen then log, as EmitColumn and EndReportLine
    // go: the log's buffer fills in one of them, and a failed write is met
    // at its step, with the screen showing what it would show then.
    std::string_view rest = columns;
    {
      StepScope step(kStepWriteColumn);
      for (int32_t width : kColumnWidths) {
        const std::string_view column = rest.substr(0, width);
        rest.remove_prefix(width);
        report.screen.WriteAsIs(column);
        report.log.Write(column);
      }
    }
    report.screen.EndLine();
    report.log.EndLine();
  }
  if (report.lines) ++*report.lines;
  return true;
}

void HoldRecordLine(Report& report, std::string_view header,
                    const RecordLine& line) {
  report.record.Begin(false);
  size_t at = 0;
  for (const LineColumn& column : kLineColumns) {
    const std::string_view slot = header.substr(column.slot, column.size);
    // The field as ReadField reads it, the column as EmitColumn fits it.
    report.record.Column(slot.substr(0, slot.find('\0')),
                         std::string_view(line.data() + at, column.width),
                         static_cast<int32_t>(column.width), true);
    at += column.width;
  }
  report.record.EndLine();
  if (!report.log.WouldWrite(line.size())) {
    report.log.Write(std::string_view(line.data(), line.size()));
  } else {
    // As EmitColumn and EndReportLine write it: the buffer fills in one of
    // the columns, and a failed write is met at its step.
    StepScope step(kStepWriteColumn);
    at = 0;
    for (int32_t width : kColumnWidths) {
      report.log.Write(std::string_view(line.data() + at, width));
      at += static_cast<size_t>(width);
    }
    report.log.EndLine();
  }
  if (report.lines) ++*report.lines;
}

Text FitColumn(const Text& field, int32_t width) {
  std::string fitted;
  FitColumnInto(field.view(), width, fitted);
  return Text(fitted);
}

void MaskLineEnds(std::string& column) {
  if (!HasControlByte(column)) return;
  for (char& c : column) {
    if (c == '\r' || c == '\n') c = '?';
  }
}

void WriteHeader(Report& report, const CivilTime& time, bool hold_on_screen,
                 bool hold_in_log) {
  Text line = Text(kTitle) + BuildStamp(time);
  if (hold_on_screen) {
    report.screen.HoldBack(std::string(line.view()), false);
  } else {
    report.screen.Write(line);
    report.screen.EndLine();
  }
  if (hold_in_log) {
    report.log.HoldBack(std::string(line.view()) + std::string(kReportLineEnd));
  } else {
    report.log.Write(line.view());
    report.log.EndLine();
  }
}

void EmitColumn(Report& report, std::string_view field, int32_t width) {
  StepScope step(kStepWriteColumn);
  FitColumnInto(field, width, report.column);
  // The fitted column holds the field's bytes that it keeps, and spaces or
  // "*": those bytes are looked at where they lie, not just copied.
  const size_t kept = field.size() > static_cast<size_t>(width)
                          ? static_cast<size_t>(std::max(width - 1, 0))
                          : field.size();
  bool plain = !HasControlByte(field.substr(0, kept));
  if (!plain) {
    MaskLineEnds(report.column);
    plain = !HasControlByte(report.column);
  }
  report.record.Column(field, report.column, width, plain);
  report.log.Write(report.column);
}

void EndReportLine(Report& report) {
  report.record.EndLine();
  report.log.EndLine();
  if (report.lines) ++*report.lines;
}

}  // namespace msgscan
