// End-to-end: Ctrl-C, SIGTERM and SIGHUP stop a run at its next safe point,
// even one blocked on a screen that is never read: the stream holds whole
// files, the log whole lines, and the run ends with the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <string>
#include <vector>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

// `count` message files of different sizes, 1.5 KB and more, so that the
// gathering writes many blocks of them; returns them in order.
std::vector<std::string> WriteMessages(TempDir& dir, int count) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) {
    files.push_back(msgwrite::WriteMessage(msgwrite::MakeMessage(
        "Sender " + std::to_string(i), "All", "Subject", "22 Dec 26  10:00:00",
        std::string(1500 + i % 50, 't'))));
    dir.Write(std::to_string(i) + ".msg", files.back());
  }
  return files;
}

// Whether `stream` is the first files of `files`, each whole.
bool WholeFiles(const std::string& stream,
                const std::vector<std::string>& files) {
  size_t at = 0;
  for (const std::string& file : files) {
    if (at == stream.size()) return true;
    if (stream.compare(at, file.size(), file) != 0) return false;
    at += file.size();
  }
  return at == stream.size();
}

struct Point {
  const char* name;
  int files;  // how many, so that the pipe fills at that point
  bool in_report;
};

TEST(StopEndToEnd, EachSignalStopsABlockedRunCleanly) {
  // Gathering shows about 55 bytes a file and the report 81 a message;
  // redirected output goes out in 64 KB blocks, and the first of them
  // already fills the pipe.
  const Point points[] = {{"gathering", 4000, false}, {"report", 800, true}};
  for (const Point& point : points) {
    TempDir dir;
    const std::vector<std::string> files = WriteMessages(dir, point.files);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      dir.Write("echolog", "old\r\n");
      RunOptions options;
      options.dir = dir.path();
      StalledRun run(options);
      ASSERT_TRUE(run.WaitUntilBlocked(milliseconds(20000))) << point.name;
      const std::string log_before = dir.Read("echolog");
      EXPECT_EQ(log_before.size() > 5, point.in_report) << point.name;
      run.Signal(signal);
      // Stopped within a second, with the signal's status.
      EXPECT_EQ(run.WaitForEnd(milliseconds(1000)), 128 + signal)
          << point.name << " " << signal;
      EXPECT_NE(run.err.find("msgscan: stopped by SIG"), std::string::npos)
          << run.err;
      const std::string stream = dir.Read("echotxt");
      EXPECT_TRUE(WholeFiles(stream, files)) << point.name << " " << signal;
      const std::string log = dir.Read("echolog");
      ASSERT_EQ(log.rfind("old\r\n", 0), 0u);
      if (point.in_report) {
        size_t total = 0;
        for (const std::string& file : files) total += file.size();
        EXPECT_EQ(stream.size(), total);
        int lines = CountRecordLines(log.substr(5));
        EXPECT_GT(lines, 0) << point.name << " " << signal;
        EXPECT_LT(lines, point.files);
      } else {
        size_t total = 0;
        for (const std::string& file : files) total += file.size();
        EXPECT_LT(stream.size(), total);  // stopped early
        EXPECT_EQ(log, "old\r\n");
      }
    }
  }
}

// Under nohup a hangup is not a request to stop.
TEST(StopEndToEnd, AnIgnoredHangupStaysIgnored) {
  TempDir dir;
  WriteMessages(dir, 800);
  RunOptions options;
  options.dir = dir.path();
  options.ignored_signals = {SIGHUP};
  StalledRun run(options);
  ASSERT_TRUE(run.WaitUntilBlocked(milliseconds(20000)));
  run.Signal(SIGHUP);
  EXPECT_EQ(run.WaitForEnd(milliseconds(300)), -1);  // still running
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitForEnd(milliseconds(1000)), 128 + SIGTERM);
}

// Ctrl-C typed at the terminal stops a long run.
TEST(StopEndToEnd, CtrlCStopsARunOnTheTerminal) {
  TempDir dir;
  // Enough files that the run is still copying when the key is typed,
  // however fast the machine.
  const std::vector<std::string> files = WriteMessages(dir, 20000);
  RunOptions options;
  options.dir = dir.path();
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("+ 200.msg", milliseconds(20000)));
  session.Type("\x03");
  EXPECT_EQ(session.WaitForEnd(milliseconds(3000)), 128 + SIGINT)
      << session.screen.substr(session.screen.size() - 300);
  const std::string stream = dir.Read("echotxt");
  EXPECT_TRUE(WholeFiles(stream, files));
  // The screen shows no line for a file that is not in the stream. (It may
  // show fewer: once a stop is asked for, what the terminal does not take
  // at once is dropped, and a busy test may read it slowly.)
  size_t whole = 0;
  for (size_t at = 0; whole < files.size() && at < stream.size(); ++whole) {
    at += files[whole].size();
  }
  size_t shown = 0;
  for (size_t at = session.screen.find("1 file(s) copied.");
       at != std::string::npos;
       at = session.screen.find("1 file(s) copied.", at + 1)) {
    ++shown;
  }
  EXPECT_LE(shown, whole);
  EXPECT_GT(shown, 200u);
}

// A SIGTERM sent to the program alone is passed on to the interpreter it
// started; the run stops once that has ended, before the report.
TEST(StopEndToEnd, SigtermIsPassedOnToTheInterpreter) {
  TempDir dir;
  dir.Write("slow.sh",
            "#!/bin/sh\n"
            "trap 'echo TERM >> got.txt; kill $!; exit 0' TERM\n"
            "echo started >> got.txt\n"
            "sleep 30 & wait\n");
  ::chmod(dir.Path("slow.sh").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", dir.Path("slow.sh")}};
  StalledRun run(options);
  for (int i = 0; i < 500 && !dir.Exists("got.txt"); ++i) ::usleep(10000);
  ::usleep(100000);  // until the interpreter waits
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitForEnd(milliseconds(5000)), 128 + SIGTERM);
  EXPECT_EQ(dir.Read("got.txt"), "started\nTERM\n");
  EXPECT_FALSE(dir.Exists("echolog"));
}

// At the wait after an error report, a SIGTERM ends the wait, and the
// terminal gets its settings back.
TEST(StopEndToEnd, SigtermAtTheKeyWaitRestoresTheTerminal) {
  TempDir dir;
  // A directory in the log's place fails to open, for root too.
  ::mkdir(dir.Path("echolog").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("after", milliseconds(10000))) << session.screen;
  session.Drain(milliseconds(200));
  struct termios during;
  ASSERT_EQ(::tcgetattr(session.master(), &during), 0);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);  // the wait's own settings
  ASSERT_FALSE(session.Ended());
  ::kill(session.pid(), SIGTERM);
  EXPECT_EQ(session.WaitForEnd(milliseconds(2000)), 75);
  struct termios after;
  ASSERT_EQ(::tcgetattr(session.master(), &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ISIG, 0u);
}

}  // namespace
}  // namespace msgscan::testing
