#ifndef MSGSCAN_BASE_JAM_H_
#define MSGSCAN_BASE_JAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/message_base.h"

namespace msgscan {

// The layout of a JAM base that the reader and the test writer share.
namespace jam {
inline constexpr int64_t kBaseHeaderSize = 1024;
inline constexpr int64_t kFixedHeaderSize =
    76;  // a message header's fixed part
inline constexpr int64_t kIndexEntrySize = 8;
inline constexpr uint32_t kNoMessage = 0xFFFFFFFF;  // an index entry's offset
// Base header offsets.
inline constexpr size_t kModCounterAt = 8;
inline constexpr size_t kActiveAt = 12;
inline constexpr size_t kBaseNumberAt = 20;
// Message header offsets.
inline constexpr size_t kSubfieldLengthAt = 8;
inline constexpr size_t kDateWrittenAt = 36;
inline constexpr size_t kNumberAt = 48;
inline constexpr size_t kAttributeAt = 52;
inline constexpr size_t kTextOffsetAt = 60;
inline constexpr size_t kTextLengthAt = 64;
inline constexpr int64_t kSubfieldHeaderSize = 8;
// Attributes.
inline constexpr uint32_t kLocal = 0x1, kInTransit = 0x2, kPrivate = 0x4,
                          kRead = 0x8, kSent = 0x10, kKillSent = 0x20,
                          kHold = 0x80, kCrash = 0x100, kFileRequest = 0x1000,
                          kFileAttach = 0x2000, kEchomail = 0x1000000,
                          kNetmail = 0x2000000, kDeleted = 0x80000000;
// Subfield ids.
enum Subfield : uint16_t {
  kOrigAddress = 0,
  kDestAddress = 1,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kReplyId = 5,
  kSubject = 6,
  kPid = 7,
  kTrace = 8,
  kFtsKludge = 2000,
  kSeenBy = 2001,
  kPath = 2002,
  kFlags = 2003,
  kTzUtc = 2004,
};
}  // namespace jam

// The JAM base `name` (its files name.jhr, .jdt and .jdx) in `files`; its
// snapshot's attempts are spread by `clock`'s pauses, when given.
std::unique_ptr<MessageBase> OpenJamBase(FileSystem& files,
                                         const std::string& name,
                                         Clock* clock = nullptr);

}  // namespace msgscan

#endif  // MSGSCAN_BASE_JAM_H_
