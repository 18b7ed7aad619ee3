// The body of the JAM, Squish and packet fuzzers: the input is a base's
// files (a packet's one file), one
// after another, each but the last after its length (a 32-bit little-endian
// word). Reading the base gives each message as a stored message's bytes,
// in rising numbers, none larger than the files with room for the kludge
// lines made of their fields, or a damaged one said where it lies; or it
// fails with a damaged base's error (65), or as files that do not agree
// with each other (a writer at work, a pack half done: 70, being written).
// Nothing changes the files meanwhile, so the last look finds them as the
// snapshot did.
#ifndef MSGSCAN_FUZZ_BASE_FUZZER_H_
#define MSGSCAN_FUZZ_BASE_FUZZER_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "base/message_base.h"
#include "fakes.h"
#include "text/run_error.h"

namespace msgscan::fuzz {

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

inline int FuzzBase(BaseKind kind, const std::vector<std::string>& endings,
                    const uint8_t* data, size_t size) {
  testing::FakeFileSystem files;
  size_t at = 0;
  for (size_t i = 0; i < endings.size(); ++i) {
    size_t length = size - at;
    if (i + 1 < endings.size()) {
      if (size - at < 4) return 0;
      length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
               static_cast<size_t>(data[at + 3]) << 24;
      at += 4;
      if (length > size - at) length = size - at;
    }
    files["b" + endings[i]].bytes.assign(
        reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  try {
    // A packet is named by its file, a base by its files' name.
    std::unique_ptr<MessageBase> base = OpenMessageBase(
        kind, files, kind == BaseKind::kPacket ? "b" + endings[0] : "b");
    // Takes the text's length.
    struct Length : TextSink {
      size_t bytes = 0;
      void Take(std::string_view piece) override { bytes += piece.size(); }
    } text;
    Message message;
    int64_t last = -1;
    while (base->Next(message)) {
      Check(message.number && static_cast<int64_t>(*message.number) > last,
            "numbers rise");
      last = *message.number;
      if (message.damage.why) {
        // A damaged message says where, within its file, and has nothing.
        Check(message.damage.at >= 0 &&
                  message.damage.at <= static_cast<int64_t>(size) &&
                  message.fields == 0,
              "a damaged message is one said");
        text.bytes = 0;
        base->ReadText(&text);
        Check(text.bytes == 0, "a damaged message has no text");
        continue;
      }
      // A field is no longer than the bytes that hold it.
      Check(message.from.size() <= size && message.subject.size() <= size &&
                message.addressed && message.numbers.empty() &&
                (!message.written ||
                 (message.written->month >= 1 && message.written->month <= 12)),
            "a record in the base's own terms");
      text.bytes = 0;
      base->ReadText(&text);
      Check(text.bytes <= 2 * size + 4096, "a text stays bounded");
    }
    base->CheckUnchanged();
    base->Close();
  } catch (const RunError& error) {
    Check(error.code == kDamagedFile || error.words == kBaseChanging,
          "only damage or files of two generations fail");
  }
  return 0;
}

}  // namespace msgscan::fuzz

#endif  // MSGSCAN_FUZZ_BASE_FUZZER_H_
