// End-to-end: every message file is a message of its own, however its
// writer ended the text: with one zero byte, with none, with two, or with
// no text at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using msgwrite::StoredMessage;

std::string Fit(const std::string& s, size_t width) {
  if (s.size() > width) return s.substr(0, width - 1) + "*";
  return s + std::string(width - s.size(), ' ');
}

std::string Line(const std::string& from, const std::string& to,
                 const std::string& date, const std::string& subject) {
  return Fit(from, 18) + Fit(to, 18) + Fit(date, 20) + Fit(subject, 23) +
         "\r\n";
}

// The log's record lines: all of it after the header.
std::string Records(const std::string& log) {
  return log.size() < 80 ? "" : log.substr(80);
}

StoredMessage Echo(const std::string& from, const std::string& subject) {
  return msgwrite::MakeMessage(
      from, "All", subject, "22 Dec 26  10:00:00",
      msgwrite::EchomailText("TEST", "Body of " + subject, "2:250/1"));
}

// How a writer ends the text of a message file.
enum class Ending { kOneZero, kNoZero, kTwoZeros };

std::string File(StoredMessage m, Ending ending) {
  if (ending == Ending::kNoZero) m.endingZero = false;
  if (ending == Ending::kTwoZeros) m.text.push_back('\0');
  return msgwrite::WriteMessage(m);
}

TEST(FramingEndToEnd, EveryWayOfEndingATextGivesTheSameLines) {
  std::string expected;
  for (int i = 1; i <= 4; ++i) {
    expected += Line("Sender " + std::to_string(i), "All",
                     "22 Dec 26  10:00:00", "Subject " + std::to_string(i));
  }
  for (Ending ending : {Ending::kOneZero, Ending::kNoZero, Ending::kTwoZeros}) {
    TempDir dir;
    for (int i = 1; i <= 4; ++i) {
      dir.Write(std::to_string(i) + ".msg",
                File(Echo("Sender " + std::to_string(i),
                          "Subject " + std::to_string(i)),
                     ending));
    }
    RunOptions options;
    options.dir = dir.path();
    ASSERT_EQ(RunProgram(options).status, 0);
    EXPECT_EQ(Records(dir.Read("echolog")), expected)
        << static_cast<int>(ending);
  }
}

// Odd files between good ones: each gives its own line (or none, when
// empty), and the next file is read from its own first byte.
TEST(FramingEndToEnd, OddFilesLeaveTheirNeighboursAlone) {
  StoredMessage bare = Echo("Header Only", "No text");
  bare.text.clear();
  bare.endingZero = false;
  const std::string header_only = msgwrite::WriteMessage(bare);
  ASSERT_EQ(header_only.size(), msgwrite::kHeaderSize);
  const std::string hundred =
      msgwrite::WriteMessage(Echo("Cut Short", "Never ends")).substr(0, 100);
  StoredMessage trailing = Echo("Trailing", "Bytes after the zero");
  std::string with_junk =
      msgwrite::WriteMessage(trailing) + "junk\x01PATH: 1/1";

  const struct {
    const char* name;
    std::string file;
    std::string line;
  } table[] = {
      {"header only", header_only,
       Line("Header Only", "All", "22 Dec 26  10:00:00", "No text")},
      // 36 + 36 + 28 bytes: the subject is cut by the file's end and there
      // is no date.
      {"100 bytes", hundred, Line("Cut Short", "All", "", "Never ends")},
      {"empty", "", ""},
      {"bytes after the zero", with_junk,
       Line("Trailing", "All", "22 Dec 26  10:00:00", "Bytes after the zero")},
  };
  for (const auto& row : table) {
    TempDir dir;
    dir.Write("1.msg", File(Echo("Before", "First"), Ending::kNoZero));
    dir.Write("2.msg", row.file);
    dir.Write("3.msg", File(Echo("After", "Last"), Ending::kOneZero));
    RunOptions options;
    options.dir = dir.path();
    ASSERT_EQ(RunProgram(options).status, 0) << row.name;
    EXPECT_EQ(Records(dir.Read("echolog")),
              Line("Before", "All", "22 Dec 26  10:00:00", "First") + row.line +
                  Line("After", "All", "22 Dec 26  10:00:00", "Last"))
        << row.name;
  }
}

// Another program did the copying: nothing tells where each file ended, so
// a message ends at its zero byte, and a text without one runs on into the
// next file.
TEST(FramingEndToEnd, InterpreterNamedByComspecKeepsTheZeroByteRule) {
  TempDir dir;
  dir.Write("copy.sh",
            "#!/bin/sh\n"
            "case \"$2\" in rem*) : > echotxt ;; *) cat 1.msg 2.msg >> echotxt "
            ";; esac\n");
  ::chmod(dir.Path("copy.sh").c_str(), 0755);
  dir.Write("1.msg", File(Echo("First", "One"), Ending::kOneZero));
  dir.Write("2.msg", File(Echo("Second", "Two"), Ending::kOneZero));
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", dir.Path("copy.sh")}};
  ASSERT_EQ(RunProgram(options).status, 0);
  EXPECT_EQ(Records(dir.Read("echolog")),
            Line("First", "All", "22 Dec 26  10:00:00", "One") +
                Line("Second", "All", "22 Dec 26  10:00:00", "Two"));

  // With no zero byte after the first text, the first text runs on into
  // the second file's header, and the second message is not seen as such.
  dir.Write("1.msg", File(Echo("First", "One"), Ending::kNoZero));
  dir.Write("echolog", "");
  ASSERT_EQ(RunProgram(options).status, 0);
  const std::string records = Records(dir.Read("echolog"));
  EXPECT_EQ(
      records.rfind(Line("First", "All", "22 Dec 26  10:00:00", "One"), 0), 0u);
  EXPECT_EQ(records.find(Line("Second", "All", "22 Dec 26  10:00:00", "Two")),
            std::string::npos);
}

}  // namespace
}  // namespace msgscan::testing
