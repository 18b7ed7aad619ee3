#include "scan/log_lines.h"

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

void WriteHeader(Report& report, const CivilTime& time) {
  Text line = Text(kTitle) + BuildStamp(time);
  report.screen.Write(line);
  report.screen.EndLine();
  report.log.Write(line.view());
  report.log.EndLine();
}

void EmitColumn(Report& report, std::string_view field, int32_t width) {
  StepScope step(kStepWriteColumn);
  FitColumnInto(field, width, report.column);
  bool plain = !HasControlByte(report.column);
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
