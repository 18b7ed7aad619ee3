// Arbitrary bytes as a JAM base's .jhr, .jdt and .jdx; see base_fuzzer.h.
#include "base_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return msgscan::fuzz::FuzzBase(msgscan::BaseKind::kJam,
                                 {".jhr", ".jdt", ".jdx"}, data, size);
}
