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

// The widths of the columns, as constants each: a column of a whole header
// is copied at its full width in a few moves.
template <int32_t kWidth>
void FitFromSlot(std::string_view field, char* at) {
  // The slot holds at least the width's bytes (its field and what follows
  // it in the header), so they are copied whole, then the field's end
  // padded or cut.
  std::memcpy(at, field.data(), kWidth);
  if (field.size() > static_cast<size_t>(kWidth)) {
    at[kWidth - 1] = '*';
  } else {
    std::memset(at + field.size(), ' ', kWidth - field.size());
  }
}

}  // namespace

bool FitRecordLine(const Message& message, RecordLine& line) {
  static_assert(kSenderWidth <= kSenderSlot &&
                kAddresseeWidth <= kAddresseeSlot && kDateWidth <= kDateSlot &&
                kSubjectWidth <= kSubjectSlot);
  if (message.plain && !message.header.empty()) {
    char* at = line.data();
    FitFromSlot<kSenderWidth>(message.from, at);
    FitFromSlot<kAddresseeWidth>(message.to, at += kSenderWidth);
    FitFromSlot<kDateWidth>(message.date, at += kAddresseeWidth);
    FitFromSlot<kSubjectWidth>(message.subject, at += kDateWidth);
    std::memcpy(at + kSubjectWidth, kReportLineEnd.data(),
                kReportLineEnd.size());
    return true;
  }
  const std::string_view fields[] = {message.from, message.to, message.date,
                                     message.subject};
  char* at = line.data();
  for (size_t i = 0; i < std::size(fields); ++i) {
    const std::string_view field = fields[i];
    const size_t width = static_cast<size_t>(kColumnWidths[i]);
    // As FitColumnInto fits it: a longer field keeps width - 1 bytes and
    // "*". A control byte among those kept may change the column
    // (MaskLineEnds): such a line is left to the columns.
    const bool cut = field.size() > width;
    const size_t kept = cut ? width - 1 : field.size();
    if (!message.plain && HasControlByte(field.substr(0, kept))) return false;
    if (kept > 0) std::memcpy(at, field.data(), kept);
    if (cut) {
      at[width - 1] = '*';
    } else {
      std::memset(at + kept, ' ', width - kept);
    }
    at += width;
  }
  std::memcpy(at, kReportLineEnd.data(), kReportLineEnd.size());
  return true;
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

}  // namespace msgscan
