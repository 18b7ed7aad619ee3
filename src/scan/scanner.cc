// The stream is read once, front to back, in chunks of kChunkSize bytes; its
// length is taken once when it is opened, and the end is reached when that
// many bytes have been asked for, whatever the reads delivered.
//
// Fields are read by their fixed slots, so an empty field gives an empty
// column, and a message text is passed over up to its own ending zero byte
// without being kept, so a text of any length costs one chunk of memory.
// When the stream says where each message ends (the bytes of each gathered
// file), nothing of one message is ever read as part of another: a text
// ends at its zero byte or at the end of its file, and whatever follows the
// zero in the file is passed over.
#include "scan/scanner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

void RefillBuffer(ScanState& state, File& stream) {
  // The end test raises nothing: only the read and the join can fail.
  if (state.bytesRequested >= state.streamLength) {
    state.endOfData = true;
    return;
  }
  InStep(kStepReadChunk, [&] {
    std::string_view chunk = stream.Read(static_cast<size_t>(state.chunkSize));
    if (state.tail.empty()) {
      state.buffer = BufferView(chunk);
    } else {
      state.joined.AssignJoin(state.tail.view(), chunk);
      state.buffer = BufferView(state.joined.view());
      state.tail.Assign({});
    }
  });
  state.bytesRequested += state.chunkSize;
  if (state.buffer.empty()) {
    state.endOfData = true;
    return;
  }
  state.needRefill = false;
  state.scanPos = 1;
}

namespace {

size_t FindByte(std::string_view bytes, char byte) {
  const void* at = std::memchr(bytes.data(), byte, bytes.size());
  return at ? static_cast<const char*>(at) - bytes.data()
            : std::string_view::npos;
}

// Moves past `n` bytes of the buffer, all of the current message.
void Consume(ScanState& state, int32_t n) {
  state.scanPos += n;
  if (state.messageLeft >= 0) state.messageLeft -= n;
  if (state.scanPos > state.buffer.size()) state.needRefill = true;
}

}  // namespace

// The count of the next `want` bytes that belong to the current message.
int64_t InMessage(const ScanState& state, int64_t want) {
  return state.messageLeft < 0 ? want : std::min(want, state.messageLeft);
}

int32_t ReadField(ScanState& state, File& stream, int32_t slotSize) {
  return InStep(kStepPassOver, [&]() -> int32_t {
    const int32_t size = static_cast<int32_t>(InMessage(state, slotSize));
    if (size == 0) {
      // The message ended before this field.
      state.field = {};
      return 0;
    }
    if (state.needRefill && !state.endOfData) RefillBuffer(state, stream);
    // Most slots lie inside one buffer: cut the field straight from it.
    if (!state.endOfData && state.buffer.size() - state.scanPos + 1 > size) {
      std::string_view slot =
          state.buffer.view().substr(state.scanPos - 1, size);
      state.field = UpToZero(slot);
      Consume(state, size);
      return size;
    }
    std::string& slot = state.fieldStorage;
    slot.clear();
    while (static_cast<int32_t>(slot.size()) < size) {
      if (state.needRefill) {
        if (!state.endOfData) RefillBuffer(state, stream);
        if (state.endOfData) break;
      }
      int32_t available = state.buffer.size() - state.scanPos + 1;
      int32_t take =
          std::min(available, size - static_cast<int32_t>(slot.size()));
      slot.append(state.buffer.view().substr(state.scanPos - 1, take));
      Consume(state, take);
    }
    state.field = UpToZero(slot);
    return static_cast<int32_t>(slot.size());
  });
}

std::string_view PeekWhole(ScanState& state, File& stream, int32_t count) {
  return InStep(kStepPassOver, [&]() -> std::string_view {
    if (count <= 0 || InMessage(state, count) < count) return {};
    if (state.needRefill && !state.endOfData) RefillBuffer(state, stream);
    if (state.endOfData || state.buffer.size() - state.scanPos + 1 < count) {
      return {};
    }
    return state.buffer.view().substr(state.scanPos - 1, count);
  });
}

void PassPeeked(ScanState& state, int32_t count) { Consume(state, count); }

namespace {

// SkipPastDelimiter's work, under its step.
void PassDelimiter(ScanState& state, File& stream, TextSink* sink) {
  const int32_t length = state.delimiter.size();
  auto feed = [&](std::string_view bytes) {
    if (sink) sink->Take(bytes);
  };
  while (state.messageLeft != 0) {
    if (state.needRefill) {
      if (!state.endOfData) RefillBuffer(state, stream);
      if (state.endOfData) return;
    }
    // Look only as far as the message reaches.
    const size_t from = static_cast<size_t>(state.scanPos - 1);
    const size_t reach = static_cast<size_t>(
        InMessage(state, state.buffer.size() - state.scanPos + 1));
    std::string_view window = state.buffer.view().substr(from, reach);
    size_t found = length == 1 ? FindByte(window, state.delimiter.at(1))
                               : window.find(state.delimiter.view());
    if (found != std::string_view::npos) {
      feed(window.substr(0, found));
      Consume(state, static_cast<int32_t>(found) + length);
      return;
    }
    if (state.messageLeft >= 0 &&
        static_cast<int64_t>(reach) == state.messageLeft) {
      // The message ends before its delimiter.
      feed(window);
      Consume(state, static_cast<int32_t>(reach));
      return;
    }
    // Keep only what could be the start of a delimiter split by the chunk
    // boundary.
    const int32_t keep =
        std::clamp(length - 1, 0, static_cast<int32_t>(window.size()));
    feed(window.substr(0, window.size() - keep));
    if (state.messageLeft >= 0) {
      state.messageLeft -= static_cast<int64_t>(window.size()) - keep;
    }
    if (keep > 0) state.tail.Assign(window.substr(window.size() - keep));
    state.needRefill = true;
  }
}

}  // namespace

void SkipPastDelimiter(ScanState& state, File& stream, TextSink* sink) {
  InStep(kStepPassOver, [&] { PassDelimiter(state, stream, sink); });
}

void SkipBytes(ScanState& state, File& stream, int64_t count) {
  InStep(kStepPassOver, [&] {
    count = InMessage(state, count);
    while (count > 0) {
      if (state.needRefill) {
        if (!state.endOfData) RefillBuffer(state, stream);
        if (state.endOfData) return;
      }
      int32_t take = static_cast<int32_t>(
          std::min<int64_t>(count, state.buffer.size() - state.scanPos + 1));
      Consume(state, take);
      count -= take;
    }
  });
}

void ReadBytes(ScanState& state, File& stream, int32_t count,
               std::string& out) {
  InStep(kStepPassOver, [&] {
    out.clear();
    int64_t left = InMessage(state, count);
    while (left > 0) {
      if (state.needRefill) {
        if (!state.endOfData) RefillBuffer(state, stream);
        if (state.endOfData) return;
      }
      const int32_t take = static_cast<int32_t>(
          std::min<int64_t>(left, state.buffer.size() - state.scanPos + 1));
      out.append(state.buffer.view().substr(state.scanPos - 1, take));
      Consume(state, take);
      left -= take;
    }
  });
}

void SkipRestOfMessage(ScanState& state, File& stream) {
  if (state.messageLeft > 0) SkipBytes(state, stream, state.messageLeft);
}

}  // namespace msgscan
