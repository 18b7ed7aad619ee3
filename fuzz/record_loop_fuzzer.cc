// Feeds arbitrary bytes as the gathered stream through the whole run: the
// record loop, the kludge reader, the log writer and the screen writer, on a
// redirected screen and on a terminal. Files, screen and clock are in memory.
// The same bytes then go through the record loop as gathered files, cut into
// files of sizes drawn from the input itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes.h"
#include "log_check.h"
#include "scan/log_writer.h"
#include "scan/record_loop.h"
#include "scan/run_scan.h"
#include "screen/screen.h"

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

// The stream as files of sizes from a generator seeded by its first bytes:
// sometimes adding up to more than the stream holds, sometimes to less.
msgscan::StreamBounds Bounds(const std::string& stream) {
  msgscan::StreamBounds bounds;
  bounds.known = true;
  uint32_t seed = 0;
  for (size_t i = 0; i < 4 && i < stream.size(); ++i) {
    seed = seed << 8 | static_cast<unsigned char>(stream[i]);
  }
  uint64_t total = 0;
  while (total < stream.size()) {
    seed = seed * 1103515245u + 12345u;
    uint32_t size = (seed >> 8) % 600;
    bounds.sizes.push_back(size);
    total += size;
  }
  if (seed & 0x10000 && !bounds.sizes.empty()) bounds.sizes.pop_back();
  return bounds;
}

uint64_t Total(const msgscan::StreamBounds& bounds) {
  uint64_t total = 0;
  for (uint32_t size : bounds.sizes) total += size;
  return total;
}

void RunFiles(const std::string& stream, bool terminal, bool utf8) {
  msgscan::testing::FakeFileSystem files;
  files["echotxt"].bytes = stream;
  msgscan::testing::FakeConsole console(terminal);
  msgscan::KludgeReader kludges;
  msgscan::Screen screen(console, utf8);
  auto input = files.Open("echotxt", msgscan::OpenMode::kReadCreate);
  msgscan::LogWriter log(
      files.Open("echolog", msgscan::OpenMode::kReadAppendCreate));
  msgscan::Report report{screen, log, {}};
  msgscan::ScanState state;
  state.streamLength = input->Length();
  msgscan::StreamBounds bounds = Bounds(stream);
  const size_t messages = bounds.sizes.size();
  // Past the files' bytes, a message ends at its zero byte.
  const bool covered = Total(bounds) >= stream.size();
  msgscan::ReportRecords(state, *input, report, bounds, kludges);
  log.Close();
  screen.Flush();
  const std::string header =
      std::string(msgscan::kTitle) + "12-22-26 16:45\r\n";
  int lines = CountRecordLines(header + files["echolog"].bytes);
  Check(lines >= 0, "the log is not whole record lines");
  Check(!covered || static_cast<size_t>(lines) <= messages,
        "more lines than files");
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
  RunFiles(stream, false, true);
  RunFiles(stream, true, true);
  return 0;
}
