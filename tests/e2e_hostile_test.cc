// End-to-end: message files from anywhere on the network. Whatever they
// hold, the run ends normally, the log stays well formed, and no byte of a
// message reaches a terminal as a control or escape sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

std::string Message(const std::string& from, const std::string& to,
                    const std::string& subject, const std::string& date,
                    const std::string& text) {
  return msgwrite::WriteMessage(
      msgwrite::MakeMessage(from, to, subject, date, text));
}

const std::string kDate = "22 Dec 26  10:00:00";

// Fields holding every byte value but zero, 35 at a time, a file each.
std::vector<std::string> EveryByte() {
  std::vector<std::string> files;
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (size_t at = 0; at < all.size(); at += 35) {
    std::string part = all.substr(at, 35);
    files.push_back(Message(part, part, part + part, part.substr(0, 19), "t"));
  }
  return files;
}

// A message whose text of `size` bytes has no ending zero byte.
std::string Unended(size_t size) {
  msgwrite::StoredMessage m;
  m.from = "Big";
  m.subject = "No end";
  m.date = kDate;
  m.text = std::string(size, 'x');
  m.endingZero = false;
  return msgwrite::WriteMessage(m);
}

struct Hostile {
  const char* name;
  std::vector<std::string> files;  // the message files, 1.msg on
  int lines;                       // record lines expected, or -1 for any

  void WriteTo(TempDir& dir) const {
    for (size_t i = 0; i < files.size(); ++i) {
      dir.Write(std::to_string(i + 1) + ".msg", files[i]);
    }
  }
};

std::vector<Hostile> Cases() {
  return {
      {"every byte value in the fields", EveryByte(), 8},
      {"escape sequences in the subject",
       {Message("Mallory", "All", "\x1b]0;x\x07 \x1b[2J \x1b[31mred", kDate,
                "t"),
        Message("\x1b[H\x1b[J",
                "\x9b"
                "2J",
                "\x1bP+q\x1b\\", kDate, "t")},
       2},
      {"end-of-file and form-feed bytes",
       {Message("a\x1a"
                "b",
                "\x0c", "\x1a\x1a\x1a", kDate, "\x1a")},
       1},
      {"a message shorter than the header", {std::string("Short\0\0\0", 8)}, 1},
      {"a file of zero bytes only", {std::string(4096, '\0')}, 1},
      {"a 10 MB text without a zero byte", {Unended(10 << 20)}, 1},
      {"kludges that name odd character sets",
       {Message("\xd4\xc5\xd3\xd4", "\xff\xfe", "\x80\x9b[2J", kDate,
                "\x01"
                "CHRS: KOI8-R 2\r\x01"
                "CHRS: \x1b[2J\r"),
        Message("C1", "x",
                "\xc2\x9b"
                "2J \xc2\x85",
                kDate,
                "\x01"
                "CHRS: UTF-8 4\r"),
        Message("cp", "x",
                "\x9b"
                "2J",
                kDate,
                "\x01"
                "CODEPAGE: 1252\r")},
       3},
  };
}

TEST(HostileEndToEnd, RedirectedRunEndsNormallyWithAWellFormedLog) {
  for (const Hostile& c : Cases()) {
    TempDir dir;
    c.WriteTo(dir);
    dir.Write("echolog", "old\r\n");
    RunOptions options;
    options.dir = dir.path();
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << c.name;
    std::string log = dir.Read("echolog");
    ASSERT_EQ(log.rfind("old\r\n", 0), 0u) << c.name;
    int lines = CountRecordLines(log.substr(5));
    EXPECT_GE(lines, 0) << c.name;
    if (c.lines >= 0) {
      EXPECT_EQ(lines, c.lines) << c.name;
    }
  }
}

TEST(HostileEndToEnd, TerminalGetsNoRawControlBytes) {
  for (const char* lang : {"C.UTF-8", "C"}) {
    for (const Hostile& c : Cases()) {
      TempDir dir;
      c.WriteTo(dir);
      dir.Write("e\x1b]0;name\x07.msg", c.files[0]);  // and in a file name
      RunOptions options;
      options.dir = dir.path();
      options.env = {{"LANG", lang}};
      PtySession session(options);
      EXPECT_EQ(session.WaitForEnd(milliseconds(20000)), 0) << c.name;
      EXPECT_TRUE(
          TerminalOutputIsInert(session.screen, std::string(lang) == "C.UTF-8"))
          << c.name << " " << lang << ": "
          << ::testing::PrintToString(session.screen);
    }
  }
}

}  // namespace
}  // namespace msgscan::testing
