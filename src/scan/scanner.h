#ifndef MSGSCAN_SCAN_SCANNER_H_
#define MSGSCAN_SCAN_SCANNER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "source/message.h"
#include "text/text.h"

namespace msgscan {

// Bytes asked of the stream per refill.
inline constexpr int32_t kChunkSize = 4096;

// The bytes being scanned: a view, so that a chunk is scanned where the
// stream's read left it rather than copied.
class BufferView {
 public:
  BufferView() = default;
  explicit BufferView(std::string_view bytes) : bytes_(bytes) {}
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  std::string_view view() const { return bytes_; }

 private:
  std::string_view bytes_;
};

// The scanning state of a run, shared by the routines below.
struct ScanState {
  // The carried tail followed by the last chunk read. It lies in the
  // stream's own storage, or in `joined` when a tail was carried, and stays
  // valid until the next refill.
  BufferView buffer;
  // Where the tail and the next chunk are joined.
  Text joined;
  // Unconsumed bytes carried into the next buffer by a search that ran off
  // the end of this one; empty except until the refill that takes it.
  Text tail;
  // 1-based position in `buffer` of the next byte to look at.
  int32_t scanPos = 0;
  // Total of the chunk sizes asked for, not the bytes delivered. Counted in
  // 64 bits so that a stream past 2 GiB cannot overflow it.
  int64_t bytesRequested = 0;
  // Length of the stream when it was opened; never measured again.
  int64_t streamLength = 0;
  int32_t chunkSize = kChunkSize;
  bool endOfData = false;
  bool needRefill = true;
  // What SkipPastDelimiter looks for; set by the caller.
  Text delimiter;
  // The last field read: in the buffer, or in `fieldStorage` when its slot
  // was split between two chunks; valid until the next read of the stream.
  std::string_view field;
  std::string fieldStorage;
  // Bytes of the current message not read yet, when the stream says where
  // each message ends; -1 when a message ends at its zero byte.
  int64_t messageLeft = -1;
};

// Fills `buffer` with `tail` and the next chunk of `stream`, or sets
// `endOfData` once as many bytes have been asked for as the stream held,
// or when nothing is left to scan.
void RefillBuffer(ScanState& state, File& stream);

// Reads the next `slotSize` bytes of the stream as one field slot: `field`
// becomes the bytes before the slot's first zero byte (the whole slot when it
// has none). Returns the count of the slot's bytes the stream still held,
// less than `slotSize` only at its end; after the end, `field` is empty.
// A slot never reaches past the end of the current message.
int32_t ReadField(ScanState& state, File& stream, int32_t slotSize);

// Passes over the stream up to and including the next `delimiter`, or to the
// end of the current message when that comes first, keeping no more of what
// it passes than a delimiter split between two chunks needs. The bytes
// passed over, the delimiter left out, go to `sink` when it is given.
void SkipPastDelimiter(ScanState& state, File& stream,
                       TextSink* sink = nullptr);

// The next `count` bytes of the current message, when they lie whole in the
// buffer once the refill that reading them starts with is made; empty
// otherwise. Nothing is passed over: PassPeeked does that.
std::string_view PeekWhole(ScanState& state, File& stream, int32_t count);

// Passes over the `count` bytes that PeekWhole gave.
void PassPeeked(ScanState& state, int32_t count);

// Passes over the next `count` bytes of the current message, or what is left
// of it when that is less.
void SkipBytes(ScanState& state, File& stream, int64_t count);

// The same, keeping the bytes passed over in `out`, as they are.
void ReadBytes(ScanState& state, File& stream, int32_t count, std::string& out);

// Passes over what is left of the current message.
void SkipRestOfMessage(ScanState& state, File& stream);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_SCANNER_H_
