// Feeds arbitrary bytes to --show-log as the log it reads, under a UTF-8
// locale and under another one, with the default and another default
// character set. What it prints must be lines of valid UTF-8 with no
// control byte but the line feeds that end them (ASCII alone outside a
// UTF-8 locale), and it writes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/show_log.h"
#include "fakes.h"
#include "screen/utf8.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool ValidUtf8(std::string_view bytes) {
  std::u32string chars;
  msgscan::DecodeUtf8(bytes, chars);
  std::string again;
  for (char32_t c : chars) msgscan::AppendUtf8(c, again);
  return again == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  for (bool utf8 : {true, false}) {
    for (const char* charset : {"", "CP866"}) {
      msgscan::testing::FakePlatform fakes;
      fakes.environment.utf8 = utf8;
      if (*charset) fakes.environment.variables["MSGSCAN_CHARSET"] = charset;
      fakes.files["echolog"].bytes = log;
      msgscan::Platform platform = fakes.platform();
      const int status = msgscan::ShowLog(platform, "echolog");
      Check(status == 0, "a readable log is shown");
      Check(fakes.files["echolog"].bytes == log, "the log is left as it was");
      Check(fakes.files["echolog"].writes == 0, "nothing is written");
      const std::string& out = fakes.console.output;
      Check(out.empty() || out.back() == '\n', "lines end with a line feed");
      for (unsigned char c : out) {
        Check(c >= 0x20 || c == '\n', "no control byte is shown");
        Check(utf8 || c < 0x80, "ASCII alone outside a UTF-8 locale");
      }
      Check(ValidUtf8(out), "what is shown is valid UTF-8");
    }
  }
  return 0;
}
