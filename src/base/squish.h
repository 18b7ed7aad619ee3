#ifndef MSGSCAN_BASE_SQUISH_H_
#define MSGSCAN_BASE_SQUISH_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/message_base.h"

namespace msgscan {

// The layout of a Squish base that the reader and the test writer share.
namespace squish {
inline constexpr int64_t kBaseHeaderSize = 256;
inline constexpr int64_t kFrameHeaderSize = 28;
inline constexpr int64_t kMessageHeaderSize = 238;
inline constexpr int64_t kIndexEntrySize = 12;
inline constexpr uint32_t kFrameSignature = 0xAFAE4453;
inline constexpr uint16_t kMessageFrame = 0;
// Base header offsets.
inline constexpr size_t kHeaderLengthAt = 0;
inline constexpr size_t kMessagesAt = 4;
inline constexpr size_t kHighestAt = 8;
inline constexpr size_t kBeginFrameAt = 104;
inline constexpr size_t kLastFrameAt = 108;
inline constexpr size_t kEndOfFileAt = 120;
inline constexpr size_t kFrameHeaderLengthAt = 130;
// Frame header offsets.
inline constexpr size_t kNextFrameAt = 4;
inline constexpr size_t kPrevFrameAt = 8;
inline constexpr size_t kFrameLengthAt = 12;
inline constexpr size_t kMessageLengthAt = 16;
inline constexpr size_t kControlLengthAt = 20;
inline constexpr size_t kFrameTypeAt = 24;
// Message header offsets and sizes.
inline constexpr size_t kAttributeAt = 0;
inline constexpr size_t kFromFieldAt = 4, kFromSize = 36;
inline constexpr size_t kToFieldAt = 40, kToSize = 36;
inline constexpr size_t kSubjectFieldAt = 76, kSubjectSize = 72;
inline constexpr size_t kOrigAt = 148;
inline constexpr size_t kDestAt = 156;
inline constexpr size_t kDateWrittenAt = 164;
inline constexpr size_t kDateArrivedAt = 168;
inline constexpr size_t kUtcOffsetAt = 172;
inline constexpr size_t kUniqueIdAt = 214;
inline constexpr size_t kDateTextAt = 218, kDateTextSize = 20;
}  // namespace squish

// The Squish base `name` (its files name.sqd and .sqi) in `files`; its
// snapshot's attempts are spread by `clock`'s pauses, when given.
std::unique_ptr<MessageBase> OpenSquishBase(FileSystem& files,
                                            const std::string& name,
                                            Clock* clock = nullptr);

}  // namespace msgscan

#endif  // MSGSCAN_BASE_SQUISH_H_
