// Arbitrary bytes as a Squish base's .sqd and .sqi; see base_fuzzer.h.
#include "base_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return msgscan::fuzz::FuzzBase(msgscan::BaseKind::kSquish, {".sqd", ".sqi"},
                                 data, size);
}
