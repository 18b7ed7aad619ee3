#ifndef MSGWRITE_MESSAGE_WRITER_H_
#define MSGWRITE_MESSAGE_WRITER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgwrite {

// Slot sizes of the stored-message header.
inline constexpr size_t kFromSlot = 36;
inline constexpr size_t kToSlot = 36;
inline constexpr size_t kSubjectSlot = 72;
inline constexpr size_t kDateSlot = 20;
inline constexpr size_t kNumericFields = 13;
inline constexpr size_t kHeaderSize =
    kFromSlot + kToSlot + kSubjectSlot + kDateSlot + 2 * kNumericFields;

// The numeric header fields, in their stored order.
enum NumericField : size_t {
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

// One stored message. Text fields are raw bytes: a field as long as its slot
// fills it with no zero byte; a longer one is cut to the slot.
struct StoredMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string date = "01 Jan 26  00:00:00";
  std::array<uint16_t, kNumericFields> numbers{};
  std::string text;
  // Off for a damaged message whose text has no ending zero byte.
  bool endingZero = true;
};

// A message with these text fields and text; the numeric fields are zero.
StoredMessage MakeMessage(std::string from, std::string to, std::string subject,
                          std::string date, std::string text);

// The bytes of `message`, as a message file holds them.
std::string WriteMessage(const StoredMessage& message);

// A message text the way echomail carries it: an AREA line, kludge lines,
// the body, a tear line and origin, SEEN-BY and the PATH line; lines end
// with 0x0D.
std::string EchomailText(std::string_view area, std::string_view body,
                         std::string_view origin_address);

// A netmail text: kludges and the body, no AREA, SEEN-BY or PATH line.
std::string NetmailText(std::string_view body, std::string_view from_address,
                        std::string_view to_address);

}  // namespace msgwrite

#endif  // MSGWRITE_MESSAGE_WRITER_H_
