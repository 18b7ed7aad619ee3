#ifndef MSGSCAN_SCAN_STREAM_SOURCE_H_
#define MSGSCAN_SCAN_STREAM_SOURCE_H_

#include <array>
#include <string>

#include "gather/gather.h"
#include "platform/files.h"
#include "scan/scanner.h"
#include "source/message.h"
#include "text/layout.h"

namespace msgscan {

// The gathered stream's messages, read by the scanner in chunks of
// kChunkSize bytes from `stream`, whose length is taken once, here. With
// known `bounds`, each message is exactly the bytes of one gathered file (an
// empty file is none, and the bounds are used up as it goes); otherwise a
// message ends at the zero byte after its text. Each header field is read
// under its own step: the sender's, the addressee's, the subject's, the
// date's.
class StreamSource : public MessageSource {
 public:
  StreamSource(File& stream, StreamBounds& bounds);

  bool Next(Message& message) override;
  void ReadText(TextSink* sink) override;

 private:
  // The header, when it lies whole in the buffer: cut from a copy of it.
  bool CutWholeHeader(Message& message);
  // The header field by field, for one split between two chunks or cut
  // short; false when not one byte of a message is left.
  bool ReadHeader(Message& message);

  File& stream_;
  StreamBounds& bounds_;
  ScanState state_;
  const Text zero_ = CharText(0);
  size_t file_ = 0;  // the next message's file, counted from 0
  std::array<char, kHeaderSize> header_{};
  std::string from_, to_, subject_, date_, numbers_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_STREAM_SOURCE_H_
