// Feeds arbitrary bytes through the whole run: the built-in interpreter, the
// record loop, the kludge reader, the log writer and the screen writer, on a
// redirected screen and on a terminal. Files, screen and clock are in memory.
// The bytes are cut into message files of sizes drawn from the input itself,
// some with names made of its bytes, and gathered by the built-in
// interpreter; then the same bytes are the stream an outside interpreter
// left, read by their zero bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The stream as files of sizes from a generator seeded by its first bytes.
std::vector<std::string> CutIntoFiles(const std::string& stream) {
  uint32_t seed = 0;
  for (size_t i = 0; i < 4 && i < stream.size(); ++i) {
    seed = seed << 8 | static_cast<unsigned char>(stream[i]);
  }
  std::vector<std::string> files;
  for (size_t at = 0; at < stream.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t size = (seed >> 8) % 600;
    files.push_back(stream.substr(at, size));
    at += size;
  }
  return files;
}

// A name for file `i` of `bytes`: mostly plain, sometimes led by the file's
// own first bytes, whatever they are (but "/" and the zero byte).
std::string NameFor(size_t i, const std::string& bytes) {
  std::string name;
  if (i % 3 == 1) {
    for (char c : bytes.substr(0, 3)) {
      if (c != '/' && c != '\0') name += c;
    }
  }
  return name + std::to_string(i) + (i % 2 ? ".MSG" : ".msg");
}

struct Outcome {
  std::string log;
  std::string stream;
  std::string screen;
};

Outcome RunOnce(const std::string& input, bool terminal, bool utf8,
                bool comspec) {
  msgscan::testing::FakePlatform fakes;
  msgscan::testing::FakeFileSystem& files = fakes.files;
  files["echolog"].bytes = "old\r\n\x1a";
  fakes.console = msgscan::testing::FakeConsole(terminal);
  fakes.clock.now = msgscan::WallTime{1797957900, 0};
  fakes.environment.utf8 = utf8;
  msgscan::testing::FakeProgramStarter& programs = fakes.programs;
  size_t expected_stream = input.size();
  if (comspec) {
    // The outside interpreter empties the stream, then leaves the input.
    fakes.environment.variables["COMSPEC"] = "/dos/command.com";
    programs.on_run = [&] {
      files["echotxt"].bytes = programs.runs.size() == 1 ? "" : input;
    };
  } else {
    std::vector<std::string> parts = CutIntoFiles(input);
    expected_stream = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string name = NameFor(i, parts[i]);
      if (files.Has(name)) continue;
      files[name].bytes = parts[i];
      expected_stream += parts[i].size();
    }
  }
  msgscan::Platform platform = fakes.platform();

  Check(msgscan::RunScan(platform) == 0, "the run did not end normally");
  const std::string& log = files["echolog"].bytes;
  Check(log.compare(0, 5, "old\r\n") == 0, "the old log bytes changed");
  Check(CountRecordLines(std::string_view(log).substr(5)) >= 0,
        "the log is not a header and whole record lines");
  Check(files["echotxt"].bytes.size() == expected_stream,
        "the stream does not hold every file");
  if (terminal) {
    Check(TerminalOutputIsInert(fakes.console.output, utf8),
          "a raw control byte reached the terminal");
  }
  return Outcome{log, files["echotxt"].bytes, fakes.console.output};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  for (bool comspec : {false, true}) {
    Outcome redirected = RunOnce(input, false, true, comspec);
    Outcome shown = RunOnce(input, true, true, comspec);
    RunOnce(input, true, false, comspec);
    // What the terminal shows changes nothing that is kept.
    Check(redirected.log == shown.log && redirected.stream == shown.stream,
          "the log or the stream depends on the screen");
  }
  return 0;
}
