#include "scan/line_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes.h"
#include "screen/log_view.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using testing::FakeConsole;
using testing::FakeFileSystem;

Message Fields(std::string_view from, std::string_view to,
               std::string_view subject, std::string_view date) {
  Message m;
  m.from = from;
  m.to = to;
  m.subject = subject;
  m.date = date;
  m.fields = 4;
  return m;
}

// A report on a fake console and a log in memory: the header when
// `header` is given, then the record line of `message`, as the run writes
// them. Returns the screen's bytes; the log's are in `files`.
std::string Report(bool terminal, bool utf8,
                   const std::optional<CivilTime>& header,
                   const Message& message, FakeFileSystem& files) {
  FakeConsole console(terminal);
  Screen screen(console, utf8);
  auto log = OpenLog(files, "echolog");
  LineWriter lines(screen, log.get());
  if (header) lines.WriteHeader(*header, false, false);
  lines.Write(message, LineTargets());
  log->Close();
  screen.Flush();
  return console.output;
}

// A message in UTF-8 is kept in the log as wide as the screen showed it,
// its columns fitted in cells: --show-log shows the line the screen did.
// Any other message keeps its 79 bytes, a message whose kludge names an
// 8-bit set included, though its bytes happen to read as UTF-8.
TEST(LineWriterTest, LogOfAMessageInUtf8ReadsAsTheScreenShowedIt) {
  CharsetKludges utf8_kludge;
  utf8_kludge.identifier = "UTF-8";
  utf8_kludge.has_identifier = true;
  CharsetKludges cp866_kludge;
  cp866_kludge.identifier = "CP866";
  cp866_kludge.has_identifier = true;
  const std::string date = "22 Dec 26  10:00:00";
  const struct {
    const char* what;
    Message message;
    CharsetKludges kludges;
    bool in_cells;
  } table[] = {
      {"Cyrillic, no kludge",
       Fields("Дмитрий Васильевич Петров", "All",
              "Re: Обсуждение новой версии программы", date),
       CharsetKludges(), true},
      {"double width, a UTF-8 kludge",
       Fields("山田太郎", "日本語のテキストです", "こんにちは、世界の皆さん",
              date),
       utf8_kludge, true},
      {"a field that fits its cells, not its bytes",
       Fields("Anne-Marie Duverné", "All", "Hello", date), CharsetKludges(),
       true},
      {"CP866 bytes that read as UTF-8 (\"раб\")",
       Fields("\xe0\xa0\xa1", "All", "\xe0\xa0\xa1", date), cp866_kludge,
       false},
      {"Latin-1",
       Fields("J\xfcrgen M\xfcller", "All",
              "Gr\xfc\xdf"
              "e",
              date),
       CharsetKludges(), false},
  };
  // The screen's bytes, redirected under a UTF-8 locale or not, and the
  // log's, of a run that writes the line of `message`.
  auto report = [](Message message, const CharsetKludges& kludges, bool utf8,
                   std::string& logged) {
    FakeFileSystem files;
    FakeConsole console(false);
    Screen screen(console, utf8, SystemCharsets(), "");
    auto log = OpenLog(files, "echolog");
    LineWriter lines(screen, log.get(), &SystemCharsets());
    // Its character set, as the record loop chooses it.
    MessageCharsets charsets(SystemCharsets(), "");
    message.charset = charsets.Choose(
        kludges, {message.from, message.to, message.date, message.subject});
    lines.Write(message, LineTargets());
    log->Close();
    screen.Flush();
    logged = files["echolog"].bytes;
    return console.output;
  };
  for (const auto& row : table) {
    // No field holds a control byte, as the sources note.
    Message message = row.message;
    message.plain = true;
    std::string logged;
    const std::string shown_utf8 = report(message, row.kludges, true, logged);
    // Outside a UTF-8 locale redirected output is the log's bytes, its
    // columns within the screen's 80 by their cells.
    std::string logged_too;
    EXPECT_EQ(report(message, row.kludges, false, logged_too), logged)
        << row.what;
    ASSERT_TRUE(logged.ends_with("\r\n")) << row.what;
    logged.resize(logged.size() - 2);
    EXPECT_EQ(logged.size() > kRecordLineLength, row.in_cells) << row.what;
    if (!row.in_cells) {
      EXPECT_EQ(logged.size(), kRecordLineLength) << row.what;
      continue;
    }
    LogView view(true, SystemCharsets(), "");
    std::string shown;
    view.Show(logged, shown);
    EXPECT_EQ(shown + "\r\n", shown_utf8) << row.what;
  }
}

TEST(LineWriterTest, HeaderAndRecordLineBytes) {
  FakeFileSystem files;
  std::string shown =
      Report(false, false, CivilTime{1996, 7, 4, 9, 5, 41},
             Fields("Sysop", "All", "Welcome to the new echo area",
                    "04 Jul 96  09:01:00"),
             files);
  const std::string expected =
      "From:------------ To:-------------- Date------ Time---- Subject "
      "07-04-96 09:05\r\n"
      "Sysop             All               04 Jul 96  09:01:00 "
      "Welcome to the new ech*\r\n";
  EXPECT_EQ(files["echolog"].bytes, expected);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(kTitle.size(), 64u);
}

// A field cannot break its line: CR and LF become "?" in the log and in
// redirected output outside a UTF-8 locale, and show as their glyphs on a
// terminal and in redirected output under a UTF-8 locale.
TEST(LineWriterTest, LineEndsInAFieldAreMasked) {
  for (auto [terminal, utf8] : {std::pair{false, false}, std::pair{false, true},
                                std::pair{true, true}}) {
    FakeFileSystem files;
    std::string shown =
        Report(terminal, utf8, std::nullopt,
               Fields("Evil\r\nFrom:-- forged", "\n", "", ""), files);
    const std::string blank(kDateWidth + kSubjectWidth, ' ');
    const std::string masked =
        "Evil??From:-- for*?                 " + blank + "\r\n";
    EXPECT_EQ(files["echolog"].bytes, masked);
    EXPECT_EQ(shown,
              utf8 ? "Evil♪◙From:-- for*◙                 " + blank + "\r\n"
                   : masked);
  }
}

// What a read that failed leaves: the sender's and the addressee's columns
// read before it, on the screen and in the log, without a line end; with
// every field read, the whole line.
TEST(LineWriterTest, CutLines) {
  for (int fields = 0; fields <= 4; ++fields) {
    FakeFileSystem files;
    FakeConsole console(false);
    Screen screen(console, false);
    auto log = OpenLog(files, "echolog");
    LineWriter lines(screen, log.get());
    Message m = Fields("Ann", "Bob", "Subject", "01 Feb 26  08:00:00");
    m.fields = fields;
    lines.WriteCut(m, true);
    log->Close();
    screen.Flush();
    const std::string line =
        "Ann               Bob               01 Feb 26  08:00:00 "
        "Subject                \r\n";
    const size_t shown = fields == 4   ? line.size()
                         : fields >= 2 ? 2 * 18
                         : fields == 1 ? 18
                                       : 0;
    EXPECT_EQ(files["echolog"].bytes, line.substr(0, shown)) << fields;
    EXPECT_EQ(console.output, line.substr(0, shown)) << fields;
  }
}

// A log write that fails inside a line: the screen shows the columns up to
// the one whose write failed, and the failure goes on with its step.
TEST(LineWriterTest, FailedLogWriteShowsTheColumnsUpToIt) {
  FakeFileSystem files;
  files["echolog"].bytes = std::string(kLogBufferSize - 30, 'x') + "\r\n";
  files["echolog"].fail_write = ENOSPC;
  FakeConsole console(false);
  Screen screen(console, false);
  auto log = OpenLog(files, "echolog");
  LineWriter lines(screen, log.get());
  // 480 bytes in the buffer: the sender's column fits, the addressee's
  // fills it.
  log->Write(std::string(kLogBufferSize - 32, 'y'));
  try {
    lines.Write(Fields("Ann", "Bob", "s", "d"), LineTargets());
    ADD_FAILURE() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code, kDiskFull);
    EXPECT_EQ(error.checkpoint, kStepWriteColumn);
  }
  screen.Flush();
  EXPECT_EQ(console.output, "Ann               Bob               ");
}

}  // namespace
}  // namespace msgscan
