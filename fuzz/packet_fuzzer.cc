// Arbitrary bytes as a packet; see base_fuzzer.h.
#include "base_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return msgscan::fuzz::FuzzBase(msgscan::BaseKind::kPacket, {".pkt"}, data,
                                 size);
}
