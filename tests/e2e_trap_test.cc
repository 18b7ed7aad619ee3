// End-to-end: failed runs end through the trap with a report, a key wait
// and the error's code as the exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

const std::string kTitle =
    "From:------------ To:-------------- Date------ Time---- Subject ";

void WriteMessages(const TempDir& dir, int count) {
  msgwrite::StoredMessage m =
      msgwrite::MakeMessage("Ann", "Bob", "Subject", "22 Dec 26  10:00:00",
                            msgwrite::EchomailText("AREA", "Body", "2:250/1"));
  for (int i = 1; i <= count; ++i) {
    dir.Write(std::to_string(i) + ".msg", msgwrite::WriteMessage(m));
  }
}

TEST(TrapEndToEnd, ReadOnlyLogIsReportedAndLeftAlone) {
  RunOptions options;
  TempDir dir;
  if (::geteuid() == 0) {
    // Root writes through file modes; only another user sees a read-only log.
    if (!CanRunAsNobody(dir.path())) {
      GTEST_SKIP() << "running as root, and user " << kNobody << " cannot run "
                   << MSGSCAN_BINARY << " in " << dir.path()
                   << ": the read-only log is not checked";
    }
    options.uid = kNobody;
    options.gid = kNobody;
  }
  WriteMessages(dir, 2);
  const std::string old_log = "old line\r\n\x1a";
  dir.Write("echolog", old_log);
  ::chmod(dir.Path("echolog").c_str(), 0444);
  options.dir = dir.path();
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 75) << run.err;
  size_t report = run.out.find(" 75  Path/File access error after  1 \r\n");
  ASSERT_NE(report, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kTitle), std::string::npos);
  EXPECT_EQ(run.err, "msgscan: echolog: Permission denied\n");
  EXPECT_EQ(dir.Read("echolog"), old_log);
}

TEST(TrapEndToEnd, FullDiskUnderTheLog) {
  const struct {
    int messages;
    std::string ending;  // the end of the screen
  } table[] = {
      // The buffer is written out when the log is closed.
      {3, "Subject                \r\n 61  Disk full after  7 \r\n"},
      // The buffer fills inside the sixth line's addressee column, and is
      // written in a run: its failure is met once the lines are read, and
      // named by that column's step.
      {6, "Subject                \r\n 61  Disk full after  11 \r\n"},
  };
  // The log may grow by 100 bytes before the file size limit stops it.
  constexpr long long kLimit = 1 << 20;
  const std::string old_log = std::string(kLimit - 102, 'o') + "\r\n";
  for (const auto& row : table) {
    TempDir dir;
    WriteMessages(dir, row.messages);
    dir.Write("echolog", old_log);
    RunOptions options;
    options.dir = dir.path();
    options.file_size_limit = kLimit;
    options.ignored_signals = {SIGXFSZ};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 61) << row.messages;
    ASSERT_GE(run.out.size(), row.ending.size());
    EXPECT_EQ(run.out.substr(run.out.size() - row.ending.size()), row.ending)
        << run.out;
    // The old bytes and the header, and no part of a record line.
    const std::string log = dir.Read("echolog");
    EXPECT_EQ(log.substr(0, old_log.size()), old_log);
    EXPECT_EQ(CountRecordLines(log.substr(old_log.size())), 0) << row.messages;
    EXPECT_EQ(run.err, "msgscan: echolog: File too large\n") << row.messages;
  }
}

// A write past the file size limit is a failure like a full disk, whether
// or not its signal was ignored when the run started, and whichever thread
// writes the log: the old bytes stay and the log ends on a whole line.
TEST(TrapEndToEnd, WritePastTheFileSizeLimitIsADiskFull) {
  constexpr long long kLimit = 1 << 20;
  const std::string old_log = std::string(kLimit - 1002, 'o') + "\r\n";
  for (const char* locale : {"C", "C.UTF-8"}) {
    TempDir dir;
    WriteMessages(dir, 60);
    dir.Write("echolog", old_log);
    RunOptions options;
    options.dir = dir.path();
    options.file_size_limit = kLimit;
    options.env = {{"LC_ALL", locale}};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 61) << locale;
    EXPECT_EQ(run.err, "msgscan: echolog: File too large\n") << locale;
    const std::string log = dir.Read("echolog");
    EXPECT_EQ(log.substr(0, old_log.size()), old_log) << locale;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << locale;
    EXPECT_GT(CountRecordLines(log.substr(old_log.size())), 0) << locale;
  }
}

TEST(TrapEndToEnd, InterpreterThatCannotBeStarted) {
  for (bool stream_exists : {true, false}) {
    TempDir dir;
    WriteMessages(dir, 1);
    if (stream_exists) dir.Write("echotxt", "untouched");
    RunOptions options;
    options.dir = dir.path();
    options.env = {{"COMSPEC", dir.Path("no-such-command.com")}};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, " 5  Illegal function call after  1 \r\n");
    EXPECT_EQ(dir.Exists("echotxt"), stream_exists);
    if (stream_exists) {
      EXPECT_EQ(dir.Read("echotxt"), "untouched");
    }
    EXPECT_FALSE(dir.Exists("echolog"));
  }
}

TEST(TrapEndToEnd, NoKeyboardMeansNoWait) {
  for (const char* input : {"/dev/null", ""}) {  // "" closes standard input
    TempDir dir;
    RunOptions options;
    options.dir = dir.path();
    options.stdin_path = input;
    options.env = {{"COMSPEC", "/nonexistent"}};
    auto start = std::chrono::steady_clock::now();
    RunResult run = RunProgram(options, std::chrono::seconds(20));
    EXPECT_FALSE(run.timed_out) << input;
    EXPECT_EQ(run.status, 5) << input;
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(10));
  }
}

// A run that is not in the terminal's foreground cannot be reached by a key:
// it does not wait for one.
TEST(TrapEndToEnd, NoWaitOutsideTheForeground) {
  TempDir dir;
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", "/nonexistent"}};
  options.program = "/usr/bin/setsid";
  options.args = {"-w", MSGSCAN_BINARY};
  PtySession session(options);
  EXPECT_EQ(session.WaitForEnd(milliseconds(10000)), 5) << session.screen;
}

// A run that fails at start-up half a second after it began: the stand-in
// interpreter waits, then puts a directory where the log should be.
RunOptions SlowFailure(const TempDir& dir) {
  dir.Write("slow.sh", "#!/bin/sh\nsleep 0.5\n: > echotxt\nmkdir -p echolog\n");
  ::chmod(dir.Path("slow.sh").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", dir.Path("slow.sh")}};
  return options;
}

const char kReport[] = " 75  Path/File access error after  1 ";

TEST(TrapEndToEnd, WaitEndsAtAKeyTypedAfterTheReportAndLeavesIt) {
  TempDir dir;
  RunOptions options = SlowFailure(dir);
  // A shell reads the line that follows the program's run.
  options.program = "/bin/sh";
  options.args = {"-c", std::string(MSGSCAN_BINARY) +
                            "; echo \"status:$?\"; read -r line; "
                            "echo \"read:[$line]\""};
  PtySession session(options);
  session.Type("e");  // before the report: kept, and no key for the wait
  ASSERT_TRUE(session.WaitFor(kReport, milliseconds(10000))) << session.screen;
  session.Drain(milliseconds(1000));
  EXPECT_EQ(session.screen.find("status:"), std::string::npos)
      << "the program did not wait for a key";
  session.Type("k");
  ASSERT_TRUE(session.WaitFor("status:75", milliseconds(5000)))
      << session.screen;
  session.Type("\n");
  ASSERT_TRUE(session.WaitFor("read:[", milliseconds(5000)));
  EXPECT_TRUE(session.WaitFor("read:[ek]", milliseconds(2000)))
      << "a key was taken from the terminal: " << session.screen;
  EXPECT_EQ(session.WaitForEnd(milliseconds(5000)), 0);
}

TEST(TrapEndToEnd, CtrlCIsAKeyAndTheTerminalIsRestored) {
  TempDir dir;
  RunOptions options = SlowFailure(dir);
  PtySession session(options);
  struct termios before;
  ASSERT_EQ(::tcgetattr(session.master(), &before), 0);
  ASSERT_TRUE(session.WaitFor(kReport, milliseconds(10000)));
  session.Drain(milliseconds(300));
  struct termios waiting;
  ASSERT_EQ(::tcgetattr(session.master(), &waiting), 0);
  EXPECT_FALSE(waiting.c_lflag & ICANON) << "not waiting for single keys";
  session.Type("\x03");
  EXPECT_EQ(session.WaitForEnd(milliseconds(5000)), 75);  // not interrupted
  struct termios after;
  ASSERT_EQ(::tcgetattr(session.master(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace
}  // namespace msgscan::testing
