// Feeds arbitrary bytes to a --new run's loading of its state: as echoseen,
// as an unfinished commit (echoseen.new) beside a log, or both. Loading
// either gives a state or fails with a damaged state's error (65); it never
// takes anything from the log, only appends to it, and leaves no
// unfinished commit behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte says which files the rest is, and where it is cut in two.
  const uint8_t how = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = bytes.size() * (how >> 2) / 63;
  msgscan::testing::FakeFileSystem files;
  const std::string log = "earlier lines\r\n" + bytes.substr(cut);
  files["echolog"].bytes = log;
  switch (how & 3) {
    case 0:
      files[msgscan::kSeenName].bytes = bytes;
      break;
    case 1:
      files[msgscan::kSeenTempName].bytes = bytes;
      break;
    default:
      files[msgscan::kSeenName].bytes = bytes.substr(0, cut);
      files[msgscan::kSeenTempName].bytes = bytes.substr(cut);
      break;
  }
  try {
    msgscan::SeenSet seen = msgscan::LoadSeenState(files, "echolog");
    seen.Meet(msgscan::Identity{1, 2});
    seen.ForEachNext(true, [](const msgscan::Identity&, uint32_t count) {
      Check(count > 0, "an entry without messages");
    });
  } catch (const msgscan::RunError& error) {
    Check(error.code == msgscan::kDamagedFile, "an error other than 65");
  }
  Check(files["echolog"].bytes.starts_with(log), "the log lost bytes");
  Check(!files.Has(msgscan::kSeenTempName), "an unfinished commit left");
  return 0;
}
