// End-to-end: the real binary in a fresh directory of message files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using msgwrite::StoredMessage;

// Runs the program on prepared message files and builds from the same messages what echotxt and
// echolog should hold: the stored files joined in natural order, and a header followed by one line
// for each message. The header ends in a clock stamp, so logs pass through SplitHeaders before
// they are compared with fixed text. A test's runs share one directory, so a second run meets the
// first one's files.
const std::string kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";

constexpr auto& Message = msgwrite::MakeMessage;

// Text that fills the width exactly is kept whole; anything longer loses its end to a star. At
// width 18, "A sender with a long name" becomes "A sender with a l*". The width must be at least
// 1.
std::string Fit(const std::string& s, size_t width) {
  if (s.size() > width) return s.substr(0, width - 1) + "*";
  return s + std::string(width - s.size(), ' ');
}

// The columns add up to 79 characters, 81 bytes with the line end. A date such as "22 Dec 26
// 10:00:00" has 19 characters, which leaves one space before the subject.
std::string Line(const StoredMessage& m) {
  return Fit(m.from, 18) + Fit(m.to, 18) + Fit(m.date, 20) +
         Fit(m.subject, 23) + "\r\n";
}

// Everything after the header's stamp, which depends on the clock.
struct Report {
  std::vector<std::string> stamps;
  std::string rest;  // the log with each header replaced by "<header>"
};

Report SplitHeaders(const std::string& log) {
  Report report;
  size_t from = 0;
  for (size_t at = log.find(kTitle); at != std::string::npos;
       at = log.find(kTitle, from)) {
    report.rest += log.substr(from, at - from) + "<header>";
    report.stamps.push_back(log.substr(at + kTitle.size(), 14));
    // The search resumes behind the 14 bytes of the stamp, so clock digits never get into rest.
    from = at + kTitle.size() + 14;
  }
  report.rest += log.substr(from);
  return report;
}

class ReportTest : public ::testing::Test {
 protected:
  RunResult Run(std::map<std::string, std::string> env = {}) {
    RunOptions options;
    options.dir = dir_.path();
    options.env = std::move(env);
    return RunProgram(options);
  }

  TempDir dir_;
};

TEST_F(ReportTest, GathersTheMessagesAndAppendsTheirLines) {
  const std::string echo =
      msgwrite::EchomailText("FIDOTEST", "Hello all", "2:250/1");
  const std::vector<std::pair<std::string, StoredMessage>> files = {
      {"1.msg",
       Message("Sysop", "All", "Welcome", "22 Dec 26  10:00:00", echo)},
      {"2.MSG", Message("Joe", "Sysop", "Re: Welcome", "22 Dec 26  11:00:00",
                        msgwrite::NetmailText("Thanks", "2:250/2", "2:250/1"))},
      {"10.msg", Message("A sender with a long name", "", "",
                         "22 Dec 26  12:00:00", echo)},
  };
  std::string stream;
  std::string lines;
  for (const auto& [name, message] : files) {
    dir_.Write(name, msgwrite::WriteMessage(message));
  }
  // Natural order: 1, 2, 10.
  for (int i : {0, 1, 2}) {
    stream += msgwrite::WriteMessage(files[i].second);
    lines += Line(files[i].second);
  }
  dir_.Write("echotxt", "an old stream that must not be reported");

  RunResult first = Run();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(dir_.Read("echotxt"), stream);
  Report log = SplitHeaders(dir_.Read("echolog"));
  EXPECT_EQ(log.rest, "<header>\r\n" + lines);
  ASSERT_EQ(log.stamps.size(), 1u);
  EXPECT_EQ(log.stamps[0].size(), 14u);

  // The screen: the interpreter's lines, then the same header and lines.
  size_t header = first.out.find(kTitle);
  ASSERT_NE(header, std::string::npos);
  EXPECT_NE(first.out.find("copy echotxt + 2.MSG /b\r\n"), std::string::npos);
  // A missing text gives npos, which is larger than any offset, so this also fails when no copy
  // was reported.
  EXPECT_LT(first.out.find("1 file(s) copied."), header);
  // The log did not exist before this run, so it can be compared whole, stamp included.
  EXPECT_EQ(first.out.substr(header), dir_.Read("echolog"));

  RunResult second = Run();
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(dir_.Read("echotxt"), stream);  // rebuilt, not doubled
  // The log grows by a second section while the stream is replaced; the two stamps may differ,
  // hence the placeholders.
  EXPECT_EQ(SplitHeaders(dir_.Read("echolog")).rest,
            "<header>\r\n" + lines + "<header>\r\n" + lines);
}

// Under a UTF-8 locale, --show-log shows each line as the run showed it:
// a message in UTF-8 (with its kludge or without one) as wide as the screen
// had it, a message in CP866 by the setting.
TEST_F(ReportTest, ShowLogShowsWhatTheScreenShowed) {
  const std::string date = "22 Dec 26  10:00:00";
  const StoredMessage messages[] = {
      Message("Дмитрий Васильевич Петров", "Всем",
              "Re: Обсуждение новой версии программы", date, "Текст\r"),
      Message("山田太郎", "日本語のテキストです", "こんにちは、世界の皆さん",
              date,
              "\x01"
              "CHRS: UTF-8 4\r本文\r"),
      Message("\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2", "All",
              "Re: \xe2\xa5\xe1\xe2", date,
              "\x01"
              "CHRS: CP866 2\rtext\r"),
  };
  for (size_t i = 0; i < std::size(messages); ++i) {
    dir_.Write(std::to_string(i + 1) + ".msg",
               msgwrite::WriteMessage(messages[i]));
  }
  const std::map<std::string, std::string> env = {{"LC_ALL", "C.UTF-8"},
                                                  {"MSGSCAN_CHARSET", "CP866"}};
  RunResult run = Run(env);
  ASSERT_EQ(run.status, 0) << run.err;
  RunOptions show;
  show.dir = dir_.path();
  show.args = {"--show-log"};
  show.env = env;
  RunResult shown = RunProgram(show);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The screen's lines end in CR LF, --show-log's in LF.
  std::string screen;
  for (char c : run.out) {
    if (c != '\r') screen += c;
  }
  ASSERT_NE(screen.find("Re: Обсуждение новой в*"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("山田太郎"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Иван Петров"), std::string::npos) << screen;
  EXPECT_TRUE(screen.ends_with(shown.out)) << screen << "\n---\n" << shown.out;
  EXPECT_EQ(CountRecordLines(dir_.Read("echolog")), 3);
}

TEST_F(ReportTest, NoMessageFilesGiveOnlyTheHeader) {
  RunResult run = Run();
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(dir_.Read("echotxt"), "");
  EXPECT_EQ(SplitHeaders(dir_.Read("echolog")).rest, "<header>\r\n");
  // Equality with the whole output also shows that no copy line came before the header.
  EXPECT_EQ(run.out, dir_.Read("echolog"));
}

// An interpreter that does not empty the stream would have the run report
// an old one as its own: the run ends before the second command.
TEST_F(ReportTest, StreamNotRebuiltIsNeverReported) {
  const std::string stream = msgwrite::WriteMessage(
      Message("Old", "To", "Subject", "01 Jan 26  00:00:00", "text"));
  dir_.Write("echotxt", stream);
  // /bin/true exits with 0 and touches no file, so its status alone cannot tell the run that the
  // old stream is still there.
  RunResult run = Run({{"COMSPEC", "/bin/true"}});
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.out, " 75  Path/File access error after  1 \r\n");
  EXPECT_EQ(dir_.Read("echotxt"), stream);
  EXPECT_FALSE(dir_.Exists("echolog"));
}

}  // namespace
}  // namespace msgscan::testing
