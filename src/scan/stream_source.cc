// A message's fields are copied out of the stream's buffer as they are read:
// its text, read next, may refill the buffer under them.
#include "scan/stream_source.h"

#include <cstring>

#include "source/high_water.h"
#include "source/stored_header.h"
#include "text/run_error.h"

namespace msgscan {

StreamSource::StreamSource(File& stream, StreamBounds& bounds)
    : stream_(stream), bounds_(bounds) {
  state_.needRefill = true;
  state_.endOfData = false;
  state_.streamLength = stream_.Length();
  state_.chunkSize = kChunkSize;
}

bool StreamSource::Next(Message& message) {
  message.ResetStored();
  while (true) {
    if (state_.endOfData) return false;
    // Each gathered file is one message. When the stream does not tell
    // where its files end, a message ends at its zero byte.
    state_.messageLeft = -1;
    if (!bounds_.known || bounds_.sizes.empty()) break;
    state_.messageLeft = bounds_.sizes.front();
    bounds_.sizes.pop_front();
    message.may_be_mark =
        file_++ == 0 && MayBeHighWaterMark(bounds_.first_name);
    message.file = bounds_.TakeName();
    if (state_.messageLeft > 0) break;
  }
  if (CutWholeHeader(message)) return true;
  return ReadHeader(message);
}

bool StreamSource::CutWholeHeader(Message& message) {
  return InStep(kStepSender, [&] {
    const std::string_view header = PeekWhole(state_, stream_, kHeaderSize);
    if (header.empty()) return false;
    std::memcpy(header_.data(), header.data(), kHeaderSize);
    PassPeeked(state_, kHeaderSize);
    return CutStoredHeader(std::string_view(header_.data(), header_.size()),
                           message);
  });
}

bool StreamSource::ReadHeader(Message& message) {
  struct Field {
    Checkpoint step;
    int32_t slot;
    std::string* into;
    std::string_view Message::*view;
  };
  const Field fields[] = {
      {kStepSender, kSenderSlot, &from_, &Message::from},
      {kStepAddressee, kAddresseeSlot, &to_, &Message::to},
      {kStepSubject, kSubjectSlot, &subject_, &Message::subject},
      {kStepDate, kDateSlot, &date_, &Message::date},
  };
  for (const Field& field : fields) {
    const bool read = InStep(field.step, [&] {
      // Not one byte of a message is left: there is none.
      if (ReadField(state_, stream_, field.slot) == 0 &&
          field.step == kStepSender) {
        return false;
      }
      field.into->assign(state_.field);
      return true;
    });
    if (!read) return false;
    message.*field.view = *field.into;
    ++message.fields;
  }
  ReadBytes(state_, stream_, kNumericFieldsSize, numbers_);
  message.numbers = numbers_;
  return true;
}

void StreamSource::ReadText(TextSink* sink) {
  InStep(kStepPassOver, [&] {
    state_.delimiter = zero_;
    // Where the message's end is known and nothing reads its text, its zero
    // byte need not be looked for: the same chunks are read.
    if (sink || state_.messageLeft < 0) {
      SkipPastDelimiter(state_, stream_, sink);
    }
    SkipRestOfMessage(state_, stream_);
  });
}

}  // namespace msgscan
