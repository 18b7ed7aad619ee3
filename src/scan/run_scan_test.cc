#include "scan/run_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "fakes.h"
#include "msgwrite/message_writer.h"
#include "scan/log_writer.h"
#include "scan/personal.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using msgwrite::StoredMessage;
using msgwrite::WriteMessage;

const char kHeader[] =
    "From:------------ To:-------------- Date------ Time---- Subject "
    "12-22-26 16:45\r\n";

constexpr auto& Message = msgwrite::MakeMessage;

std::string Line(std::string from, std::string to, std::string date,
                 std::string subject) {
  auto fit = [](std::string s, size_t w) {
    if (s.size() > w) return s.substr(0, w - 1) + "*";
    return s + std::string(w - s.size(), ' ');
  };
  return fit(from, 18) + fit(to, 18) + fit(date, 20) + fit(subject, 23) +
         "\r\n";
}

// What the built-in interpreter shows for each of `count` files it copies.
std::string Gathered(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    lines += "copy echotxt + " + std::to_string(i) + ".msg /b\r\n" +
             "        1 file(s) copied.\r\n";
  }
  return lines;
}

// Runs on the fakes: the built-in interpreter gathers the message files of
// the fake directory.
class RunScanTest : public ::testing::Test {
 protected:
  RunScanTest() : utc_("UTC") {
    clock_.now = WallTime{1797957900, 0};  // 2026-12-22 16:45:00 UTC
  }

  // The messages as the files 1.msg, 2.msg...
  void Files(const std::vector<StoredMessage>& messages) {
    for (size_t i = 0; i < messages.size(); ++i) {
      files_[std::to_string(i + 1) + ".msg"].bytes = WriteMessage(messages[i]);
    }
  }

  int Run() {
    Platform platform = fakes_.platform();
    return RunScan(platform);
  }

  std::string& log() { return files_["echolog"].bytes; }

  testing::ScopedTimeZone utc_;
  testing::FakePlatform fakes_;
  testing::FakeFileSystem& files_ = fakes_.files;
  testing::FakeConsole& console_ = fakes_.console;
  testing::FakeClock& clock_ = fakes_.clock;
  testing::FakeEnvironment& environment_ = fakes_.environment;
  testing::FakeProgramStarter& programs_ = fakes_.programs;
  testing::FakeStop& stop_ = fakes_.stop;
};

const std::string kEcho = msgwrite::EchomailText("TEST", "Hello", "2:250/1");
const std::string kNet = msgwrite::NetmailText("Hi", "2:250/1", "2:250/2");

TEST_F(RunScanTest, HeaderAndOneLinePerMessageInLogAndOnScreen) {
  Files({Message("Sysop", "All", "Welcome", "22 Dec 26  10:00:00", kEcho),
         Message("Joe Bloggs", "Sysop", "Re: Welcome", "22 Dec 26  11:30:05",
                 kEcho),
         Message("A very long sender name indeed", "Somebody Else",
                 "A subject that is much too long for its column",
                 "22 Dec 26  12:00:00", kEcho)});
  log() = "earlier\r\n";
  files_["echotxt"].bytes = "last run's stream";
  EXPECT_EQ(Run(), 0);
  const std::string lines =
      std::string(kHeader) +
      Line("Sysop", "All", "22 Dec 26  10:00:00", "Welcome") +
      Line("Joe Bloggs", "Sysop", "22 Dec 26  11:30:05", "Re: Welcome") +
      Line("A very long sender name indeed", "Somebody Else",
           "22 Dec 26  12:00:00",
           "A subject that is much too long for its column");
  EXPECT_EQ(log(), "earlier\r\n" + lines);
  EXPECT_EQ(console_.output, Gathered(3) + lines);
  EXPECT_EQ(
      files_["echotxt"].bytes,
      files_["1.msg"].bytes + files_["2.msg"].bytes + files_["3.msg"].bytes);
  EXPECT_EQ(files_.opened,
            std::vector<std::string>({"echotxt", "echotxt", "1.msg", "2.msg",
                                      "3.msg", "echotxt", "echolog"}));
  EXPECT_FALSE(files_["echotxt"].open);
  EXPECT_FALSE(files_["echolog"].open);

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log(), "earlier\r\n" + lines + lines);
}

// A tosser's high-water mark in the folder's first file is no message: it
// is neither shown nor logged. Anything else is.
TEST_F(RunScanTest, HighWaterMarkIsNoMessage) {
  const std::string date = "01 Feb 26  08:00:00";
  const StoredMessage real = Message("Ann", "Bob", "Hello", date, kEcho);
  const std::string kludges_only = "\x01MSGID: 2:250/1 12345678\r\x01PID: X\r";
  const struct {
    const char* what;
    std::vector<StoredMessage> messages;
    std::vector<size_t> shown;  // the messages that get a line
  } table[] = {
      {"a tosser's mark",
       {Message("CrashMail II", "All", "HighWater mark", date, ""), real},
       {1}},
      {"the library's mark, in any case, with kludges",
       {Message("Tosser", "All", "HIGH WADDA' MARK", date, kludges_only), real},
       {1}},
      {"the library's sender",
       {Message("-=|smapi internal|=-", "All", "x", date, "\r\n"), real},
       {1}},
      {"a mark's subject over a real text",
       {Message("Joe", "All", "HighWater mark", date, kEcho), real},
       {0, 1}},
      {"a real message in 1.msg", {real, real}, {0, 1}},
      {"a mark that is not the first file",
       {real, Message("CrashMail II", "All", "HighWater mark", date, "")},
       {0, 1}},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(false);
    Files(row.messages);
    EXPECT_EQ(Run(), 0) << row.what;
    std::string lines = kHeader;
    for (size_t i : row.shown) {
      const StoredMessage& m = row.messages[i];
      lines += Line(m.from, m.to, date, m.subject);
    }
    EXPECT_EQ(log(), lines) << row.what;
    EXPECT_EQ(console_.output, Gathered(2) + lines) << row.what;
    // The copy and the stream are as they were.
    EXPECT_EQ(files_["echotxt"].bytes,
              files_["1.msg"].bytes + files_["2.msg"].bytes);
  }
}

// Mail to the sysop is drawn in bold on a terminal, the same cells and the
// same log bytes; nothing marks it elsewhere.
TEST_F(RunScanTest, MailToTheSysopIsBoldOnATerminal) {
  const std::string date = "01 Feb 26  08:00:00";
  const std::string to_sysop = Line("Ann", "jan visser", date, "s");
  const std::string to_all = Line("Bob", "All", date, "s");
  for (const char* term : {"xterm", "dumb"}) {
    for (bool terminal : {true, false}) {
      files_ = testing::FakeFileSystem();
      console_ = testing::FakeConsole(terminal);
      environment_.variables["TERM"] = term;
      environment_.variables["MSGSCAN_NAMES"] = "Sysop, Jan Visser";
      Files({Message("Ann", "jan visser", "s", date, kEcho),
             Message("Bob", "All", "s", date, kEcho)});
      EXPECT_EQ(Run(), 0);
      EXPECT_EQ(log(), kHeader + to_sysop + to_all);
      const bool bold = terminal && std::string(term) == "xterm";
      const std::string marked =
          bold ? "\x1b[1m" + to_sysop.substr(0, 79) + "\x1b[0m\r\n" : to_sysop;
      EXPECT_NE(console_.output.find(marked + to_all), std::string::npos)
          << term << terminal << console_.output;
    }
  }
}

// The commands go to an interpreter named by COMSPEC. The stream must be
// empty after the first one, or the run ends before the second.
TEST_F(RunScanTest, GatheringCommandsGoToTheInterpreterFirst) {
  using Args = std::vector<std::string>;
  const Args clear{"/dos/command.com", "/C", "rem>echotxt"};
  const Args append{"/dos/command.com", "/C",
                    "for %f in (*.msg) do copy echotxt + %f /b"};
  const struct {
    const char* name;
    std::function<void()> first_command;
    std::vector<Args> runs;
    int32_t status;
  } table[] = {
      {"empties the stream",
       [&] { files_["echotxt"].bytes.clear(); },
       {clear, append},
       0},
      {"leaves last run's stream", [] {}, {clear}, 75},
      {"leaves no stream",
       [&] { files_ = testing::FakeFileSystem(); },
       {clear},
       75},
      {"leaves a link",
       [&] {
         files_["echotxt"].bytes.clear();
         files_["echotxt"].link = true;
       },
       {clear},
       75},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(false);
    programs_ = testing::FakeProgramStarter();
    environment_.variables["COMSPEC"] = "/dos/command.com";
    files_["echotxt"].bytes = "last run's stream";
    programs_.on_run = [&] {
      if (programs_.runs.size() == 1) row.first_command();
    };
    EXPECT_EQ(Run(), row.status) << row.name;
    EXPECT_EQ(programs_.runs, row.runs) << row.name;
    if (row.status != 0) {
      EXPECT_EQ(console_.output, " 75  Path/File access error after  1 \r\n")
          << row.name;
      EXPECT_FALSE(files_.Has("echolog")) << row.name;
    }
  }
}

TEST_F(RunScanTest, InterpreterThatCannotStartEndsTheRunBeforeTheStream) {
  environment_.variables["COMSPEC"] = "/dos/command.com";
  for (int32_t code : {kIllegalFunctionCall, kOutOfMemory}) {
    programs_.fail_code = code;
    console_.output.clear();
    EXPECT_EQ(Run(), code);
    EXPECT_EQ(console_.output, code == 5
                                   ? " 5  Illegal function call after  1 \r\n"
                                   : " 7  Out of memory after  1 \r\n");
    EXPECT_TRUE(files_.opened.empty());
  }
}

TEST_F(RunScanTest, EmptyStreamWritesOnlyTheHeader) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log(), kHeader);
  EXPECT_TRUE(files_.Has("echotxt"));
}

// Each of these inputs once lost or shifted records.
TEST_F(RunScanTest, MessagesThatUsedToBreakTheReport) {
  const std::string date = "01 Feb 26  08:00:00";
  const struct {
    const char* name;
    std::vector<StoredMessage> messages;
    std::string lines;
  } table[] = {
      {"empty addressee, later columns stay",
       {Message("Ann", "Bob", "first", date, kEcho),
        Message("Cid", "", "second", date, kEcho)},
       Line("Ann", "Bob", date, "first") + Line("Cid", "", date, "second")},
      {"every field empty",
       {Message("Ann", "Bob", "first", date, kEcho),
        Message("", "", "", "", kEcho),
        Message("Dee", "Eve", "third", date, kEcho)},
       Line("Ann", "Bob", date, "first") + Line("", "", "", "") +
           Line("Dee", "Eve", date, "third")},
      {"netmail without a path line, then two more",
       {Message("Ann", "Bob", "net", date, kNet),
        Message("Cid", "Dee", "echo 1", date, kEcho),
        Message("Eve", "Fay", "echo 2", date, kNet)},
       Line("Ann", "Bob", date, "net") + Line("Cid", "Dee", date, "echo 1") +
           Line("Eve", "Fay", date, "echo 2")},
      {"a 100 KB text",
       {Message("Ann", "Bob", "big", date, std::string(100 * 1024, 'x')),
        Message("Cid", "Dee", "after", date, kEcho)},
       Line("Ann", "Bob", date, "big") + Line("Cid", "Dee", date, "after")},
      {"fields that fill their slots",
       {Message(std::string(36, 'F'), std::string(36, 'T'),
                std::string(72, 'S'), std::string(20, 'D'), kEcho),
        Message("Cid", "Dee", "next", date, kEcho)},
       Line(std::string(36, 'F'), std::string(36, 'T'), std::string(20, 'D'),
            std::string(72, 'S')) +
           Line("Cid", "Dee", date, "next")},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    Files(row.messages);
    EXPECT_EQ(Run(), 0) << row.name;
    EXPECT_EQ(log(), kHeader + row.lines) << row.name;
  }
}

TEST_F(RunScanTest, StreamEndingInsideARecord) {
  const std::string date = "01 Feb 26  08:00:00";
  const std::string first =
      WriteMessage(Message("Ann", "Bob", "first", date, kEcho));
  const std::string second =
      WriteMessage(Message("Cid", "Dee", "second", date, kEcho));
  const struct {
    size_t keep;  // bytes of the second message left in the stream
    std::string line;
  } table[] = {
      {0, ""},
      {2, Line("Ci", "", "", "")},
      {36 + 10, Line("Cid", "Dee", "", "")},
      {36 + 36 + 72 + 5, Line("Cid", "Dee", "01 Fe", "second")},
      {190 + 4, Line("Cid", "Dee", date, "second")},
  };
  for (const auto& row : table) {
    files_["1.msg"].bytes = first;
    files_["2.msg"].bytes = second.substr(0, row.keep);
    log().clear();
    EXPECT_EQ(Run(), 0) << row.keep;
    EXPECT_EQ(log(), kHeader + Line("Ann", "Bob", date, "first") + row.line)
        << row.keep;
  }
}

// Each failure is reported on the screen with its step, after what the run
// had shown; the run waits for a key, closes its files and exits with the
// error's code.
TEST_F(RunScanTest, FailuresEndInTheTrap) {
  const StoredMessage m =
      Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho);
  const std::string line = Line("Ann", "Bob", "01 Feb 26  08:00:00", "s");
  const struct {
    const char* name;
    int messages;
    int fail_open, fail_write, fail_read;
    std::string screen;  // what the screen shows
    int32_t status;
  } table[] = {
      {"read-only log", 1, EACCES, 0, 0,
       " 75  Path/File access error after  1 \r\n", 75},
      {"log on a read-only disk", 1, EROFS, 0, 0,
       " 70  Permission denied after  1 \r\n", 70},
      {"no file handle left", 1, EMFILE, 0, 0,
       " 67  Too many files after  1 \r\n", 67},
      {"log in a missing directory", 1, ENOTDIR, 0, 0,
       " 76  Path not found after  1 \r\n", 76},
      {"full disk when the log is closed", 3, 0, ENOSPC, 0,
       kHeader + line + line + line + " 61  Disk full after  7 \r\n", 61},
      {"quota when the log is closed", 1, 0, EDQUOT, 0,
       kHeader + line + " 61  Disk full after  7 \r\n", 61},
      // Written in a run, the buffer that fails in a column of the sixth
      // line is met once the loop is done: the line stands, the step is
      // the column's.
      {"I/O error inside a column", 6, 0, EIO, 0,
       kHeader + line + line + line + line + line + line +
           " 57  Device I/O error after  11 \r\n",
       57},
      {"stream read error", 1, 0, 0, EIO,
       std::string(kHeader) + " 57  Device I/O error after  9 \r\n", 57},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(false);
    Files(std::vector<StoredMessage>(row.messages, m));
    files_["echolog"].fail_open = row.fail_open;
    files_["echolog"].fail_write = row.fail_write;
    files_["echotxt"].fail_read = row.fail_read;
    EXPECT_EQ(Run(), row.status) << row.name;
    const std::string screen = Gathered(row.messages) + row.screen;
    EXPECT_EQ(console_.output, screen) << row.name;
    EXPECT_EQ(console_.waits_at, std::vector<size_t>({screen.size()}))
        << row.name;
    EXPECT_FALSE(files_["echotxt"].open) << row.name;
    EXPECT_FALSE(files_["echolog"].open) << row.name;
  }
}

// On a terminal a record line is held until its text has been read; a
// failure before that shows what is held first, then the report.
TEST_F(RunScanTest, OnATerminalTheHeldLineComesBeforeTheReport) {
  const std::string kClear = "\x1b[H\x1b[2J";
  const std::string line = Line("Ann", "Bob", "01 Feb 26  08:00:00", "s");
  const struct {
    const char* name;
    int messages;
    size_t text;
    int fail_write, fail_read_at;
    std::string screen;
  } table[] = {
      // The second chunk is read while the first message's text is passed.
      {"stream read error in the text", 1, 10000, 0, 2,
       kClear + Gathered(1) + kHeader + line +
           " 57  Device I/O error after  9 \r\n"},
      {"I/O error inside a column", 6, 1, EIO, 0,
       kClear + Gathered(6) + kHeader + line + line + line + line + line +
           line + " 57  Device I/O error after  11 \r\n"},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(true);
    fakes_.environment.variables["TERM"] = "xterm";
    Files(std::vector<StoredMessage>(
        row.messages, Message("Ann", "Bob", "s", "01 Feb 26  08:00:00",
                              std::string(row.text, 't'))));
    files_["echolog"].fail_write = row.fail_write;
    files_["echotxt"].fail_read = row.fail_read_at ? EIO : 0;
    files_["echotxt"].fail_read_at = row.fail_read_at;
    EXPECT_EQ(Run(), 57) << row.name;
    EXPECT_EQ(console_.output, row.screen) << row.name;
  }
}

TEST_F(RunScanTest, TrapWritesTheLogsBufferedLinesWhenItCloses) {
  const StoredMessage m =
      Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", std::string(3000, 't'));
  Files({m, m, m});
  files_["echotxt"].fail_read = EIO;
  files_["echotxt"].fail_read_at = 2;  // the second chunk
  log() = "old\r\n";
  const std::string line = Line("Ann", "Bob", "01 Feb 26  08:00:00", "s");
  EXPECT_EQ(Run(), 57);
  EXPECT_EQ(console_.output, Gathered(3) + kHeader + line + line +
                                 " 57  Device I/O error after  9 \r\n");
  EXPECT_EQ(log(), "old\r\n" + std::string(kHeader) + line + line);
}

// Whatever keeps the run from reading the whole folder or from rebuilding
// the stream ends it in the trap before the log is touched. A file that
// cannot be copied is left out with its reason on the screen, and the run
// reports the others and ends with that file's code, without a report or a
// wait; one that went since the listing is not missed.
TEST_F(RunScanTest, GatheringFailuresAreNeverSilent) {
  const std::string date = "01 Feb 26  08:00:00";
  const std::string line = Line("Ann", "Bob", date, "s");
  const std::string copy2 = "copy echotxt + 2.msg /b\r\n";
  const struct {
    const char* name;
    std::function<void(testing::FakeFileSystem&)> inject;
    std::string screen;
    int32_t status;
    bool waits;
  } table[] = {
      {"the folder cannot be opened",
       [](auto& files) { files.fail_list = EACCES; },
       " 75  Path/File access error after  1 \r\n", 75, true},
      {"a read of the folder fails midway",
       [](auto& files) {
         files.fail_entry = EIO;
         files.fail_entry_at = 3;
       },
       " 57  Device I/O error after  1 \r\n", 57, true},
      {"the type of a name cannot be looked up",
       [](auto& files) {
         files["2.msg"].link = true;
         files["2.msg"].fail_stat = EIO;
       },
       " 57  Device I/O error after  1 \r\n", 57, true},
      {"the stream cannot be emptied",
       [](auto& files) { files["echotxt"].fail_truncate = EIO; },
       "File creation error - echotxt\r\n 57  Device I/O error after  1 \r\n",
       57, true},
      {"the stream cannot be created",
       [](auto& files) { files["echotxt"].fail_open = EACCES; },
       "File creation error - echotxt\r\n"
       " 75  Path/File access error after  1 \r\n",
       75, true},
      {"the stream is a link",
       [](auto& files) { files["echotxt"].link = true; },
       "File creation error - echotxt\r\n"
       " 75  Path/File access error after  1 \r\n",
       75, true},
      {"the log is a link", [](auto& files) { files["echolog"].link = true; },
       Gathered(3) + " 75  Path/File access error after  1 \r\n", 75, true},
      {"the log is a pipe",
       [](auto& files) { files["echolog"].type = EntryType::kOther; },
       Gathered(3) + " 75  Path/File access error after  1 \r\n", 75, true},
      {"a file cannot be read",
       [](auto& files) { files["2.msg"].fail_open = EACCES; },
       Gathered(1) + copy2 + "Permission denied - 2.msg\r\n" +
           "        0 file(s) copied.\r\n" +
           Gathered(3).substr(Gathered(2).size()) + kHeader + line + line,
       75, false},
      {"a file went since the listing",
       [](auto& files) { files["2.msg"].fail_open = ENOENT; },
       Gathered(1) + copy2 + "No such file or directory - 2.msg\r\n" +
           "        0 file(s) copied.\r\n" +
           Gathered(3).substr(Gathered(2).size()) + kHeader + line + line,
       0, false},
  };
  for (const auto& row : table) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(false);
    Files(
        std::vector<StoredMessage>(3, Message("Ann", "Bob", "s", date, kEcho)));
    files_["echolog"].bytes = "old\r\n";
    row.inject(files_);
    EXPECT_EQ(Run(), row.status) << row.name;
    EXPECT_EQ(console_.output, row.screen) << row.name;
    EXPECT_EQ(console_.waits_at.size(), row.waits ? 1u : 0u) << row.name;
    if (row.waits) {
      EXPECT_EQ(files_["echolog"].bytes, "old\r\n") << row.name;
    }
  }
}

// No single fault of the fakes, wherever it is injected, lets a run end
// with status 0 once it was raised.
TEST_F(RunScanTest, NoInjectedFaultEndsAsSuccess) {
  const std::vector<std::string> names = {"1.msg", "2.msg", "echotxt",
                                          "echolog"};
  using Inject = std::function<void(testing::FakeFileData&)>;
  const std::vector<std::pair<const char*, Inject>> faults = {
      {"open", [](auto& f) { f.fail_open = EIO; }},
      {"read", [](auto& f) { f.fail_read = EIO; }},
      {"write", [](auto& f) { f.fail_write = ENOSPC; }},
      {"truncate", [](auto& f) { f.fail_truncate = EIO; }},
      {"sync", [](auto& f) { f.fail_sync = EIO; }},
      {"close", [](auto& f) { f.fail_close = EIO; }},
      {"stat",
       [](auto& f) {
         f.link = true;
         f.fail_stat = EIO;
       }},
  };
  int raised = 0;
  for (const std::string& name : names) {
    for (const auto& [what, inject] : faults) {
      files_ = testing::FakeFileSystem();
      Files(std::vector<StoredMessage>(
          2, Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)));
      inject(files_[name]);
      int status = Run();
      if (files_[name].faults == 0) continue;  // never reached
      ++raised;
      if (std::string(what) == "close" && name.ends_with(".msg")) {
        // Once a message is read whole its close costs nothing: its bytes
        // are in the stream and its line is in the log.
        EXPECT_EQ(status, 0) << what << " of " << name;
        EXPECT_EQ(log(), kHeader +
                             Line("Ann", "Bob", "01 Feb 26  08:00:00", "s") +
                             Line("Ann", "Bob", "01 Feb 26  08:00:00", "s"));
        continue;
      }
      EXPECT_NE(status, 0) << what << " of " << name;
    }
  }
  for (int entry = 1; entry <= 5; ++entry) {
    files_ = testing::FakeFileSystem();
    Files(std::vector<StoredMessage>(
        2, Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)));
    files_.fail_entry = EIO;
    files_.fail_entry_at = entry;
    int status = Run();
    if (files_.faults == 0) continue;
    ++raised;
    EXPECT_NE(status, 0) << "listing entry " << entry;
  }
  EXPECT_GT(raised, 20);
}

TEST_F(RunScanTest, FolderWithoutLocksIsStillReported) {
  Files({Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)});
  files_.no_locks = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console_.errors,
            "msgscan: the folder cannot be locked here; another run in it at "
            "the same time would not be kept out\n");
  EXPECT_EQ(log(), kHeader + Line("Ann", "Bob", "01 Feb 26  08:00:00", "s"));
}

// A lock another run holds is looked at again until the wait asked for is
// over: taken when let go meanwhile, else the run fails with 70 and says
// how long it waited. The bare run does not wait.
TEST_F(RunScanTest, AHeldLockIsWaitedForABoundedTime) {
  Files({Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)});
  Platform platform = fakes_.platform();
  files_.lock_busy_for = 3;
  EXPECT_EQ(RunScanWith(platform, RunOptions{.lock_wait_ms = 1000}), 0);
  EXPECT_EQ(clock_.pauses, std::vector<int>(3, 250));
  EXPECT_EQ(console_.errors, "");  // not a terminal: nothing said
  clock_.pauses.clear();
  files_.lock_busy_for = 100;
  EXPECT_EQ(RunScanWith(platform, RunOptions{.lock_wait_ms = 1000}),
            kPermissionDenied);
  EXPECT_EQ(clock_.pauses, std::vector<int>(4, 250));
  EXPECT_NE(console_.errors.find(
                "msgscan: another run has it; waited 1 s for it to end\n"),
            std::string::npos)
      << console_.errors;
  clock_.pauses.clear();
  files_.lock_busy_for = 1;
  EXPECT_EQ(Run(), kPermissionDenied);
  EXPECT_TRUE(clock_.pauses.empty());
  // Where someone watches, the wait is said once as it starts, and once as
  // it gives up: not at each look.
  console_ = testing::FakeConsole(true);
  clock_.pauses.clear();
  files_.lock_busy_for = 100;
  EXPECT_EQ(RunScanWith(platform, RunOptions{.lock_wait_ms = 2000}),
            kPermissionDenied);
  EXPECT_EQ(clock_.pauses, std::vector<int>(8, 250));
  const std::string waiting =
      "msgscan: another run has it; waiting up to 2 s for it to end\n";
  EXPECT_EQ(console_.errors.find(waiting), console_.errors.rfind(waiting))
      << console_.errors;
  EXPECT_NE(console_.errors.find(waiting), std::string::npos);
  EXPECT_NE(console_.errors.find(
                "msgscan: another run has it; waited 2 s for it to end\n"),
            std::string::npos);
}

// A signal ends a run that waits for another run's lock at once, with the
// signal's status, nothing written and nothing committed.
TEST_F(RunScanTest, ASignalEndsTheLockWait) {
  Files({Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)});
  Platform platform = fakes_.platform();
  files_.lock_busy_for = 1000;
  stop_.signal = SIGTERM;
  EXPECT_EQ(RunScanWith(platform,
                        RunOptions{.new_only = true, .lock_wait_ms = 86400000}),
            128 + SIGTERM);
  EXPECT_LE(clock_.pauses.size(), 1u);
  EXPECT_NE(console_.errors.find("msgscan: stopped by SIGTERM\n"),
            std::string::npos)
      << console_.errors;
  EXPECT_FALSE(files_.Has("echolog"));
  EXPECT_FALSE(files_.Has(kSeenName));
  EXPECT_FALSE(files_.Has(kSeenTempName));
}

// A stop asked for while a file is copied ends the run after that file,
// before the report; one asked for while a line is written ends it after
// that line, with the log holding whole lines.
TEST_F(RunScanTest, StopAtAChosenFileOrLine) {
  const std::string date = "01 Feb 26  08:00:00";
  const std::string line = Line("Ann", "Bob", date, "s");
  for (bool at_file : {true, false}) {
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(true);
    console_.tick = kTerminalFlushNanos;  // every line goes out at once
    stop_.signal = 0;
    Files(
        std::vector<StoredMessage>(4, Message("Ann", "Bob", "s", date, kEcho)));
    log() = "old\r\n";
    if (at_file) {
      files_["2.msg"].on_open = [&] { stop_.signal = SIGTERM; };
    } else {
      console_.on_write = [&] {
        if (console_.output.ends_with(line)) stop_.signal = SIGTERM;
      };
    }
    EXPECT_EQ(Run(), 128 + SIGTERM) << at_file;
    EXPECT_TRUE(console_.waits_at.empty());
    if (at_file) {
      EXPECT_EQ(files_["echotxt"].bytes,
                files_["1.msg"].bytes + files_["2.msg"].bytes);
      EXPECT_EQ(log(), "old\r\n");
    } else {
      EXPECT_EQ(log(), "old\r\n" + std::string(kHeader) + line);
    }
    EXPECT_EQ(console_.errors, "msgscan: stopped by SIGTERM\n");
    EXPECT_FALSE(files_["echotxt"].open);
    EXPECT_FALSE(files_["echolog"].open);
  }
}

TEST_F(RunScanTest, DirectoryHeldByAnotherRunIsLeftAlone) {
  Files({Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)});
  log() = "old";
  files_.fail_lock = EWOULDBLOCK;
  EXPECT_EQ(Run(), kPermissionDenied);
  EXPECT_EQ(console_.output, " 70  Permission denied after  1 \r\n");
  EXPECT_TRUE(files_.opened.empty());  // nothing gathered
  EXPECT_EQ(log(), "old");
}

TEST_F(RunScanTest, LockIsHeldForTheWholeRun) {
  std::vector<bool> held;
  Files({Message("Ann", "Bob", "s", "01 Feb 26  08:00:00", kEcho)});
  files_["echotxt"].on_open = [&] { held.push_back(files_.locked); };
  files_["1.msg"].on_open = [&] { held.push_back(files_.locked); };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(held, std::vector<bool>(4, true));
  EXPECT_FALSE(files_.locked);  // and given back at the end
  EXPECT_EQ(files_["echolog"].syncs, 1);
}

// Whatever write or read fails, the bytes the log held before the run stay
// as they were (but for the end-of-file marks that new output replaces), and
// what follows them is a clean prefix of what a good run appends.
TEST_F(RunScanTest, LogKeepsItsOldBytesWhateverFails) {
  std::vector<StoredMessage> messages;
  for (int i = 0; i < 40; ++i) {
    messages.push_back(Message("Sender " + std::to_string(i), "All", "Subject",
                               "01 Feb 26  08:00:00",
                               std::string(static_cast<size_t>(i) * 300, 't')));
  }
  const std::string old = "old line\r\n\x1a inside\r\n";
  const std::string marks = "\x1a\x1a\x1a";

  Files(messages);
  log() = old + marks;
  ASSERT_EQ(Run(), 0);
  const std::string good = log().substr(old.size());
  const int writes = files_["echolog"].writes;
  const int reads = files_["echotxt"].reads;
  ASSERT_GT(writes, 5);
  ASSERT_GT(reads, 5);

  for (int fail_at = 1; fail_at <= writes + reads; ++fail_at) {
    files_ = testing::FakeFileSystem();
    Files(messages);
    log() = old + marks;
    bool on_write = fail_at <= writes;
    if (on_write) {
      files_["echolog"].fail_write = ENOSPC;
      files_["echolog"].fail_write_at = fail_at;
    } else {
      files_["echotxt"].fail_read = EIO;
      files_["echotxt"].fail_read_at = fail_at - writes;
    }
    EXPECT_EQ(Run(), on_write ? kDiskFull : kDeviceIoError) << fail_at;
    ASSERT_GE(log().size(), old.size()) << fail_at;
    EXPECT_EQ(log().substr(0, old.size()), old) << fail_at;
    std::string added = log().substr(old.size());
    if (added.empty()) continue;  // failed before the first write
    EXPECT_EQ(good.substr(0, added.size()), added) << fail_at;
  }
}

// A record line goes out in one piece where nothing but its bytes matter,
// column by column where the fields are looked at (as when the sysop's names
// are), and held until its text is read where a screen draws the fields.
// Where the screen shows the log's bytes, the log is written in runs of
// buffers. Every way shows, logs and counts the
// same, at the same moments, failures and all: on a file or a pipe, in both
// kinds of locale, with the stream gathered by the program or by an
// interpreter.
// The step that the error report ending `screen` names (the fit rule may
// have put it on a line of its own); empty when there is none.
std::string ReportOf(const std::string& screen) {
  std::smatch report;
  static const std::regex kReport(R"(after\s+(\d+) \r\n$)");
  if (!std::regex_search(screen, report, kReport)) return "";
  return report[1].str();
}

// The lines of a screen or a log after its last header line.
size_t RecordLines(const std::string& text) {
  size_t lines = 0;
  const size_t header = text.rfind("From:------------ To:");
  if (header == std::string::npos) return 0;
  for (size_t at = text.find("\r\n", header); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines - 1;
}

TEST_F(RunScanTest, RecordLinesShowTheSameHoweverTheyGoOut) {
  const std::string date = "01 Feb 26  08:00:00";
  struct Row {
    std::string name;
    std::vector<StoredMessage> messages;
    int fail_write = 0, fail_write_at = 0, fail_read_at = 0;
    int64_t room = -1;
  };
  std::vector<Row> table = {
      {"plain",
       {Message("Ann", "Bob", "s", date, kEcho),
        Message("Ctl\x07\x0d", "\x1b[2J", "t\x0a", date, kNet)}},
      {"a high-water mark first",
       {Message("", "", "HighWater mark", date, ""),
        Message("Ann", "Bob", "s", date, kEcho)}},
      {"stream read error in a text",
       {Message("Ann", "Bob", "s", date, std::string(10000, 't'))},
       0,
       0,
       2},
      {"write error inside a column",
       std::vector<StoredMessage>(6, Message("Ann", "Bob", "s", date, "t")),
       EIO},
  };
  // Fields at, around and past their widths and slots, in code page 866
  // and 437 bytes, with control bytes inside and past their columns.
  std::vector<StoredMessage> fields;
  const std::string cyrillic = "\x8f\xa5\xe2\xe0 \x88\xa2\xa0\xad\xae\xa2";
  for (size_t n : {0, 1, 17, 18, 19, 20, 22, 23, 24, 35, 36}) {
    const std::string a(n, 'a');
    fields.push_back(Message(a, cyrillic + a, a + "\x01", a.substr(0, 20), ""));
    fields.push_back(Message(a + "\x0d" + a, a, std::string(n, '\xb0'),
                             date.substr(0, n % 21), kNet));
  }
  fields.push_back(
      Message(std::string(40, 'x'), "y", std::string(80, 'z'), date, ""));
  table.push_back({"fields of every length", fields});
  // Texts of lengths that put the headers across the stream's chunks.
  std::vector<StoredMessage> spread;
  for (int i = 0; i < 40; ++i) {
    spread.push_back(Message("From " + std::to_string(i), "All", "Spread", date,
                             std::string(2900 + 97 * i, 't')));
  }
  table.push_back({"headers across chunks", spread});
  for (int read = 2; read <= 8; read += 3) {
    table.push_back(
        {"read " + std::to_string(read) + " fails", spread, 0, 0, read});
  }
  // The log's buffer fills in every column and in the line end.
  const std::vector<StoredMessage> many(
      200, Message("Sender", "Addressee", "Subject", date, "t"));
  // Writes 28 and 56 fill it with a line end.
  for (int write : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 28, 56}) {
    table.push_back(
        {"log write " + std::to_string(write) + " fails", many, EIO, write});
  }
  // The stream fails after the log did: the log's failure is the one met.
  for (int write : {1, 3}) {
    table.push_back({"log write " + std::to_string(write) +
                         " fails, then a read of the stream",
                     spread, EIO, write, 9});
  }
  for (int64_t room : {300, 700, 1001, 1500, 2222}) {
    table.push_back(
        {"the disk fills at " + std::to_string(room), many, 0, 0, 0, room});
  }
  // More than a block of output for a file, and a log that fails before
  // the block is sent.
  const std::vector<StoredMessage> block(
      900, Message("Sender", "Addressee", "Subject", date, "t"));
  table.push_back({"a block of output", block});
  for (int write : {5, 29}) {
    table.push_back(
        {"a block of output after failed write " + std::to_string(write), block,
         EIO, write});
  }
  // The record line held when the log fails is drawn as its text says.
  std::vector<StoredMessage> charsets;
  for (int i = 0; i < 60; ++i) {
    charsets.push_back(Message("\x8f\xa5\xe2\xe0 " + std::to_string(i), "All",
                               "s", date,
                               i % 2 ? "\x01"
                                       "CHRS: CP866 2\x0dHi\x0d"
                                     : "Hi"));
  }
  for (int write : {2, 3}) {
    table.push_back({"kludges, log write " + std::to_string(write) + " fails",
                     charsets, EIO, write});
  }

  for (const Row& row : table) {
    std::string stream;
    for (const StoredMessage& message : row.messages) {
      stream += WriteMessage(message);
    }
    for (bool utf8 : {false, true}) {
      for (bool interpreter : {false, true}) {
        // The first way reads every file on the main thread and sends
        // whole lines as the log has them; the others read ahead, and read
        // every field for the sysop's names.
        const struct {
          const char* name;
          bool looked_at, threads;
        } ways[] = {{"at once", false, false},
                    {"read ahead", false, true},
                    {"fields looked at", true, true}};
        constexpr size_t kWays = std::size(ways);
        std::string shown[kWays], logged[kWays];
        std::vector<size_t> sent[kWays];
        AreaResult result[kWays];
        for (size_t way = 0; way < kWays; ++way) {
          files_ = testing::FakeFileSystem();
          console_ = testing::FakeConsole(false);
          programs_ = testing::FakeProgramStarter();
          fakes_.threads.refuse_after = ways[way].threads ? -1 : 0;
          environment_.utf8 = utf8;
          environment_.variables.erase("MSGSCAN_NAMES");
          environment_.variables.erase("COMSPEC");
          if (ways[way].looked_at) {
            environment_.variables["MSGSCAN_NAMES"] = "Nobody";
          }
          if (interpreter) {
            environment_.variables["COMSPEC"] = "/dos/command.com";
            programs_.on_run = [&] {
              files_["echotxt"].bytes =
                  programs_.runs.size() == 1 ? "" : stream;
            };
          } else {
            Files(row.messages);
          }
          files_["echolog"].fail_write = row.fail_write;
          files_["echolog"].fail_write_at = row.fail_write_at;
          files_["echolog"].room = row.room;
          files_["echotxt"].fail_read = row.fail_read_at ? EIO : 0;
          files_["echotxt"].fail_read_at = row.fail_read_at;
          {
            Platform platform = fakes_.platform();
            RunOutput output(platform, RunOptions{});
            const RunOptions options{
                .names =
                    SysopNames(platform.environment.Get("MSGSCAN_NAMES"), "")};
            result[way] = RunArea(platform, output, options, nullptr);
          }
          shown[way] = console_.output;
          sent[way] = console_.write_sizes;
          logged[way] = log();
        }
        for (size_t way = 1; way < kWays; ++way) {
          const std::string name = row.name + (utf8 ? ", UTF-8" : ", C") +
                                   (interpreter ? ", interpreter, " : ", ") +
                                   ways[way].name;
          EXPECT_EQ(result[0].status, result[way].status) << name;
          EXPECT_EQ(result[0].counts.messages, result[way].counts.messages)
              << name;
          EXPECT_EQ(logged[0], logged[way]) << name;
          if (row.fail_write == 0 && row.room < 0) {
            EXPECT_EQ(shown[0], shown[way]) << name;
            EXPECT_EQ(sent[0], sent[way]) << name;
            continue;
          }
          // A log written in runs fails once the run is past it: the same
          // report, after at most the lines of the buffers that wait behind
          // the failed one, that one and the one being filled more than
          // the log has.
          EXPECT_EQ(ReportOf(shown[0]), ReportOf(shown[way])) << name;
          EXPECT_EQ(ReportOf(shown[way]).empty(), result[0].status == 0)
              << name;
          const size_t ahead =
              RecordLines(shown[way]) - RecordLines(logged[way]);
          EXPECT_LE(ahead, (kLogBuffersBehind + 2) * kLogBufferSize / 81 + 2)
              << name;
        }
        const std::string name = row.name + (utf8 ? ", UTF-8" : ", C");
        EXPECT_NE(shown[0].find(logged[0].substr(0, 80)), std::string::npos)
            << name;
      }
    }
  }
}

}  // namespace
}  // namespace msgscan
