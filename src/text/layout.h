#ifndef MSGSCAN_TEXT_LAYOUT_H_
#define MSGSCAN_TEXT_LAYOUT_H_

// The layout of what the program reads and writes, in one place: the fields
// of a stored message as the stream holds them, and the columns of a log
// line as the report writes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgscan {

// Slot sizes of a stored message's header, in the order the stream holds
// them, and the numeric fields that follow them.
inline constexpr int32_t kSenderSlot = 36;
inline constexpr int32_t kAddresseeSlot = 36;
inline constexpr int32_t kSubjectSlot = 72;
inline constexpr int32_t kDateSlot = 20;
inline constexpr int32_t kNumericFieldsSize = 26;

// Where each part of the header begins, and its size.
inline constexpr int32_t kSenderAt = 0;
inline constexpr int32_t kAddresseeAt = kSenderAt + kSenderSlot;
inline constexpr int32_t kSubjectAt = kAddresseeAt + kAddresseeSlot;
inline constexpr int32_t kDateAt = kSubjectAt + kSubjectSlot;
inline constexpr int32_t kNumericFieldsAt = kDateAt + kDateSlot;
inline constexpr int32_t kHeaderSize = kNumericFieldsAt + kNumericFieldsSize;
static_assert(kHeaderSize == 190);

// The numeric header fields, 16-bit little-endian words in this order.
enum HeaderNumber : int {
  kTimesRead,
  kDestNode,
  kOrigNode,
  kCost,
  kOrigNet,
  kDestNet,
  kDestZone,
  kOrigZone,
  kDestPoint,
  kOrigPoint,
  kReplyTo,
  kAttribute,
  kNextReply,
};

// Where the numeric field `number` begins within the numeric fields.
inline constexpr size_t NumberOffset(HeaderNumber number) {
  return 2 * static_cast<size_t>(number);
}

// Widths of the record line's columns, in the order they are written
// (sender, addressee, date, subject: the subject comes after the date).
inline constexpr int32_t kSenderWidth = 18;
inline constexpr int32_t kAddresseeWidth = 18;
inline constexpr int32_t kDateWidth = 20;
inline constexpr int32_t kSubjectWidth = 23;
inline constexpr std::array<int32_t, 4> kColumnWidths = {
    kSenderWidth, kAddresseeWidth, kDateWidth, kSubjectWidth};

// A record line's bytes before its line end.
inline constexpr size_t kRecordLineLength =
    kSenderWidth + kAddresseeWidth + kDateWidth + kSubjectWidth;

// What ends every line on the screen and in the log.
inline constexpr std::string_view kReportLineEnd = "\r\n";

// The header line's title; its dashes mark the column widths. The stamp
// "mm-dd-yy hh:mm" follows it.
inline constexpr std::string_view kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_LAYOUT_H_
