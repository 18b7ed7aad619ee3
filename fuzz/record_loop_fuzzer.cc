// Feeds arbitrary bytes as the gathered stream through the whole run: the
// record loop, the log writer and the screen writer, on a redirected screen
// and on a terminal. Files, screen and clock are in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes.h"
#include "log_check.h"
#include "scan/run_scan.h"

namespace {

using msgscan::testing::CountRecordLines;
using msgscan::testing::TerminalOutputIsInert;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void RunOnce(const std::string& stream, bool terminal, bool utf8) {
  msgscan::testing::FakeFileSystem files;
  files["echotxt"].bytes = stream;
  files["echolog"].bytes = "old\r\n\x1a";
  msgscan::testing::FakeConsole console(terminal);
  msgscan::testing::FakeClock clock;
  clock.now = msgscan::WallTime{1797957900, 0};
  msgscan::testing::FakeEnvironment environment;
  environment.utf8 = utf8;
  environment.variables["COMSPEC"] = "/dos/command.com";
  msgscan::testing::FakeProgramStarter programs;
  msgscan::Platform platform{files,       console,  clock,
                             environment, programs, msgscan::SystemCharsets()};

  Check(msgscan::RunScan(platform) == 0, "the run did not end normally");
  const std::string& log = files["echolog"].bytes;
  Check(log.compare(0, 5, "old\r\n") == 0, "the old log bytes changed");
  Check(CountRecordLines(std::string_view(log).substr(5)) >= 0,
        "the log is not a header and whole record lines");
  if (terminal) {
    Check(TerminalOutputIsInert(console.output, utf8),
          "a raw control byte reached the terminal");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stream(reinterpret_cast<const char*>(data), size);
  RunOnce(stream, false, true);
  RunOnce(stream, true, true);
  RunOnce(stream, true, false);
  return 0;
}
