// The stream is read once, front to back, in chunks of kChunkSize bytes; its
// length is taken once when it is opened, and the end is reached when that
// many bytes have been asked for, whatever the reads delivered.
//
// Fields are read by their fixed slots, so an empty field gives an empty
// column, and a message text is passed over up to its own ending zero byte
// without being kept, so a text of any length costs one chunk of memory.
#include "scan/scanner.h"

#include <algorithm>
#include <string>

#include "text/run_error.h"

namespace msgscan {

void RefillBuffer(ScanState& state, File& stream) {
  MarkStep(11);
  if (state.bytesRequested >= state.streamLength) {
    state.endOfData = true;
    return;
  }
  MarkStep(9);
  state.buffer.AssignJoin(state.tail.view(),
                          stream.Read(static_cast<size_t>(state.chunkSize)));
  MarkStep(15);
  state.bytesRequested += state.chunkSize;
  state.tail.Assign({});
  if (state.buffer.empty()) {
    state.endOfData = true;
    return;
  }
  state.needRefill = false;
  state.scanPos = 1;
}

namespace {

// The bytes of a slot before its first zero byte.
std::string_view UpToZero(std::string_view slot) {
  return slot.substr(0, slot.find('\0'));
}

}  // namespace

int32_t ReadField(ScanState& state, File& stream, int32_t slotSize) {
  MarkStep(7);
  if (state.needRefill && !state.endOfData) {
    RefillBuffer(state, stream);
    MarkStep(7);
  }
  // Most slots lie inside one buffer: cut the field straight from it.
  if (!state.endOfData && state.buffer.size() - state.scanPos + 1 > slotSize) {
    std::string_view slot =
        state.buffer.view().substr(state.scanPos - 1, slotSize);
    state.field.Assign(UpToZero(slot));
    state.scanPos += slotSize;
    return slotSize;
  }
  std::string slot;
  while (static_cast<int32_t>(slot.size()) < slotSize) {
    if (state.needRefill) {
      if (!state.endOfData) RefillBuffer(state, stream);
      MarkStep(7);
      if (state.endOfData) break;
    }
    int32_t available = state.buffer.size() - state.scanPos + 1;
    int32_t take =
        std::min(available, slotSize - static_cast<int32_t>(slot.size()));
    slot.append(state.buffer.view().substr(state.scanPos - 1, take));
    state.scanPos += take;
    if (state.scanPos > state.buffer.size()) state.needRefill = true;
  }
  state.field.Assign(UpToZero(slot));
  return static_cast<int32_t>(slot.size());
}

void SkipPastDelimiter(ScanState& state, File& stream) {
  MarkStep(7);
  const int32_t length = state.delimiter.size();
  while (true) {
    if (state.needRefill) {
      if (!state.endOfData) RefillBuffer(state, stream);
      MarkStep(7);
      if (state.endOfData) return;
    }
    int32_t found = FindText(state.scanPos, state.buffer, state.delimiter);
    if (found != 0) {
      state.scanPos = found + length;
      if (state.scanPos > state.buffer.size()) state.needRefill = true;
      return;
    }
    // Keep only what could be the start of a delimiter split by the chunk
    // boundary.
    int32_t unread = state.buffer.size() - state.scanPos + 1;
    int32_t keep = std::clamp(length - 1, 0, std::max(unread, 0));
    state.tail.Assign(state.buffer.view().substr(state.buffer.size() - keep));
    state.needRefill = true;
  }
}

}  // namespace msgscan
