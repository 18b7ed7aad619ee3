// End-to-end on a pseudo-terminal: what a user at a terminal sees.
#include <gtest/gtest.h>

#include <string>

#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

TEST(TerminalTest, DrawsMessageBytesAsTheDosScreenDid) {
  // A UTF-8 locale that is not installed still names the terminal's
  // character set.
  for (const char* lang : {"C.UTF-8", "C", "xx_YY.UTF-8"}) {
    TempDir dir;
    msgwrite::StoredMessage m;
    m.from = "Jos\x82 \xb3 \x01";  // é, │, ☺
    m.to = "All";
    m.subject = "\x1b]0;owned\x07\x1b[2J";  // a title change and a clear
    m.date = "22 Dec 26  10:00:00";
    m.text = "text";
    dir.Write("1.msg", msgwrite::WriteMessage(m));
    RunOptions options;
    options.dir = dir.path();
    options.env = {{"LANG", lang}};
    PtySession session(options);
    EXPECT_EQ(session.WaitForEnd(milliseconds(10000)), 0);
    const std::string& seen = session.screen;
    // The screen is cleared first.
    EXPECT_EQ(seen.rfind("\x1b[H\x1b[2J", 0), 0u) << lang;
    if (std::string(lang) != "C") {
      EXPECT_NE(seen.find("José │ ☺"), std::string::npos) << seen;
      EXPECT_NE(seen.find("←]0;owned"), std::string::npos);
    } else {
      EXPECT_NE(seen.find("Jos? ? ?"), std::string::npos) << seen;
    }
    // No escape byte of the message reaches the terminal.
    EXPECT_EQ(seen.find("\x1b]"), std::string::npos);
    EXPECT_EQ(seen.find("\x1b[2J", 7), std::string::npos);
    // The log keeps the bytes as they are.
    EXPECT_NE(dir.Read("echolog").find(m.subject), std::string::npos);
  }
}

// Each message in its own character set: the kludge's, UTF-8 found in the
// fields, or the default that MSGSCAN_CHARSET sets.
TEST(TerminalTest, ShowsEachMessageInItsOwnCharacterSet) {
  TempDir dir;
  auto write = [&](const char* name, const std::string& from,
                   const std::string& subject, const std::string& text) {
    dir.Write(name, msgwrite::WriteMessage(msgwrite::MakeMessage(
                        from, "All", subject, "22 Dec 26  10:00:00", text)));
  };
  write("1.msg", "\x88\xa2\xa0\xad", "Re: \xe2\xa5\xe1\xe2",
        "\x01"
        "CHRS: CP866 2\rPrivet\r");
  write("2.msg", "J\xc3\xbcrgen", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "Hallo\r");
  write("3.msg", "\x88\xa2\xa0\xad", "no kludge", "Privet\r");
  for (const char* charset : {"", "CP866", "KLINGON", "CP437"}) {
    RunOptions options;
    options.dir = dir.path();
    options.env = {{"LANG", "C.UTF-8"}, {"MSGSCAN_CHARSET", charset}};
    PtySession session(options);
    ASSERT_EQ(session.WaitForEnd(milliseconds(10000)), 0);
    const std::string& seen = session.screen;
    EXPECT_NE(seen.find("Иван              All               "
                        "22 Dec 26  10:00:00 Re: тест"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("Jürgen            All               "
                        "22 Dec 26  10:00:00 日本語                 \r"),
              std::string::npos)
        << seen;
    // Without a kludge: the setting, else a guess from the message's own
    // bytes (an unknown setting is none).
    const std::string third = std::string(charset) == "CP437"
                                  ? "êóá¡              "
                                  : "Иван              ";
    EXPECT_NE(seen.find(third + "All"), std::string::npos)
        << charset << ": " << seen;
  }
  // An unknown setting is said once on standard error; the run goes on.
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"MSGSCAN_CHARSET", "KLINGON"}};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0);
  const std::string warning =
      "msgscan: MSGSCAN_CHARSET: unknown charset 'KLINGON' (see msgscan(1))";
  EXPECT_EQ(run.err, warning + "\n");
  // On a terminal it comes after the clear, above the gathering lines.
  PtySession session(options);
  ASSERT_EQ(session.WaitForEnd(milliseconds(10000)), 0);
  EXPECT_EQ(session.screen.find("\x1b[H\x1b[2J" + warning + "\r\ncopy "), 0u)
      << session.screen;
}

// Redirected under a UTF-8 locale, output reads as the terminal shows it,
// so that a pipe or a cron mail can be read and searched; under any other
// locale it keeps the log's bytes. The log keeps them either way.
TEST(TerminalTest, RedirectedOutputFollowsTheLocale) {
  TempDir dir;
  auto write = [&](const char* name, const std::string& from,
                   const std::string& subject, const std::string& text) {
    dir.Write(name, msgwrite::WriteMessage(msgwrite::MakeMessage(
                        from, "All", subject, "22 Dec 26  10:00:00", text)));
  };
  const std::string cp866_from = "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2";
  write("1.msg", cp866_from, "Re: \xe2\xa5\xe1\xe2",
        "\x01"
        "CHRS: CP866 2\rPrivet\r");
  write("2.msg", "Jos\xc3\xa9", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "text");
  write("3.msg", "Bell\x07Tab\tCR\r", "\x1b[2J", "text");
  const std::string date = "22 Dec 26  10:00:00 ";
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"LANG", "C.UTF-8"}};
  RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0);
  const std::string log = dir.Read("echolog");
  EXPECT_NE(run.out.find("\r\nИван Петров       All               " + date +
                         "Re: тест               \r\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\r\nJosé              All               " + date +
                         "Café 日本              \r\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\r\nBell•Tab○CR♪      All               " + date +
                         "←[2J                   \r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);  // no clear either

  // The same messages outside a UTF-8 locale: the log's bytes.
  dir.Write("echolog", "");
  options.env = {{"LANG", "C"}};
  run = RunProgram(options);
  ASSERT_EQ(run.status, 0);
  const std::string kept = dir.Read("echolog");
  EXPECT_NE(run.out.find(kept.substr(kept.find("\r\n") + 2)),
            std::string::npos);
  EXPECT_NE(kept.find(cp866_from), std::string::npos);

  // A Russian message base without kludges, with its charset set.
  write("1.msg", cp866_from, "Re: \xe2\xa5\xe1\xe2", "Privet\r");
  options.env = {{"LANG", "C.UTF-8"}, {"MSGSCAN_CHARSET", "CP866"}};
  run = RunProgram(options);
  EXPECT_NE(run.out.find("Иван Петров       All"), std::string::npos)
      << run.out;
}

// A terminal that cannot clear (TERM=dumb, or no TERM at all) gets no
// clear-screen escape; everything else is the same.
TEST(TerminalEndToEnd, DumbTerminalIsNotCleared) {
  TempDir dir;
  dir.Write("1.msg", msgwrite::WriteMessage(msgwrite::MakeMessage(
                         "Ann", "All", "Subject", "22 Dec 26  10:00:00",
                         msgwrite::EchomailText("AREA", "Body", "2:250/1"))));
  std::string screens[3];
  const char* terms[] = {"xterm", "dumb", ""};
  for (int i = 0; i < 3; ++i) {
    RunOptions options;
    options.dir = dir.path();
    options.env = {{"TERM", terms[i]}};
    PtySession session(options);
    ASSERT_EQ(session.WaitForEnd(milliseconds(10000)), 0) << terms[i];
    screens[i] = session.screen;
  }
  ASSERT_EQ(screens[0].rfind("\x1b[H\x1b[2J", 0), 0u) << screens[0];
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(screens[i].find('\x1b'), std::string::npos) << terms[i];
    // The same lines but for the header's stamp.
    EXPECT_EQ(screens[i].substr(0, 60), screens[0].substr(7, 60)) << terms[i];
  }
}

}  // namespace
}  // namespace msgscan::testing
