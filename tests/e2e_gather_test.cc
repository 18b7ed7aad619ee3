// End-to-end: gathering the message files, whatever they are called and
// whatever they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using std::chrono::milliseconds;

std::string Message(const std::string& from, const std::string& text) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      from, "All", "Subject", "22 Dec 26  10:00:00", text));
}

TEST(GatherEndToEnd, InterpreterGetsEachCommandAfterSlashC) {
  TempDir dir;
  dir.Write("args.sh",
            "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> args.txt\n"
            "printf '\\n' >> args.txt\necho interpreter ran\n"
            "case \"$2\" in rem*) : > echotxt ;; esac\n");
  ::chmod(dir.Path("args.sh").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", dir.Path("args.sh")}};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("args.txt"),
            "2|/C|rem>echotxt|\n"
            "2|/C|for %f in (*.msg) do copy echotxt + %f /b|\n");
  // Its output comes before the header, each at the start of a line.
  EXPECT_EQ(run.out.rfind("interpreter ran\ninterpreter ran\nFrom:", 0), 0u)
      << run.out;
}

// The program ignores Ctrl-C and broken pipes for itself; an interpreter it
// starts gets the usual handling of both back.
TEST(GatherEndToEnd, InterpreterGetsTheDefaultSignalHandling) {
  TempDir dir;
  dir.Write("sig.sh",
            "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status >> ignored.txt\n"
            ": > echotxt\n");
  ::chmod(dir.Path("sig.sh").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"COMSPEC", dir.Path("sig.sh")}};
  ASSERT_EQ(RunProgram(options).status, 0);
  std::string lines = dir.Read("ignored.txt");
  ASSERT_EQ(lines.size(), 2 * std::string("SigIgn:\t0000000000000000\n").size())
      << lines;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    unsigned long long mask =
        std::stoull(lines.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGINT - 1)), 0u) << lines;
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << lines;
  }
}

TEST(GatherEndToEnd, OnlyRegularFilesAndNothingHangs) {
  TempDir dir;
  dir.Write("1.msg", Message("One", "a"));
  dir.Write("3.msg", Message("Three", "c"));
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("2.msg").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("4.msg").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(dir.Path("5.msg").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("3.msg", dir.Path("6.msg").c_str()), 0);
  RunOptions options;
  options.dir = dir.path();
  RunResult run = RunProgram(options, std::chrono::seconds(20));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("echotxt"), Message("One", "a") + Message("Three", "c") +
                                     Message("Three", "c"));
  EXPECT_EQ(run.out.find("2.msg"), std::string::npos);
  EXPECT_EQ(run.out.find("4.msg"), std::string::npos);
}

// The stream and the log are regular files of the folder: a link (to a file
// elsewhere, or dangling), a pipe or a device in their place ends the run
// with error 75 before the log gets a byte, and nothing outside changes.
TEST(GatherEndToEnd, RunsOwnFilesAreRegularFilesOfTheFolder) {
  const struct {
    const char* what;
    std::function<void(const TempDir&, const TempDir&, const std::string&)>
        make;
  } table[] = {
      {"a link to a file elsewhere",
       [](const TempDir& dir, const TempDir& outside, const std::string& n) {
         ASSERT_EQ(
             ::symlink(outside.Path("target").c_str(), dir.Path(n).c_str()), 0);
       }},
      {"a dangling link",
       [](const TempDir& dir, const TempDir& outside, const std::string& n) {
         ASSERT_EQ(::symlink(outside.Path("new").c_str(), dir.Path(n).c_str()),
                   0);
       }},
      {"a pipe",
       [](const TempDir& dir, const TempDir&, const std::string& n) {
         ASSERT_EQ(::mkfifo(dir.Path(n).c_str(), 0644), 0);
       }},
      {"a link to a device",
       [](const TempDir& dir, const TempDir&, const std::string& n) {
         ASSERT_EQ(::symlink("/dev/zero", dir.Path(n).c_str()), 0);
       }},
      {"a directory",
       [](const TempDir& dir, const TempDir&, const std::string& n) {
         ASSERT_EQ(::mkdir(dir.Path(n).c_str(), 0755), 0);
       }},
  };
  for (const char* name : {"echotxt", "echolog"}) {
    for (const auto& row : table) {
      TempDir dir;
      TempDir outside;
      outside.Write("target", "precious\n");
      dir.Write("1.msg", Message("One", "a"));
      row.make(dir, outside, name);
      RunOptions options;
      options.dir = dir.path();
      RunResult run = RunProgram(options, std::chrono::seconds(20));
      ASSERT_FALSE(run.timed_out) << name << ": " << row.what;
      EXPECT_EQ(run.status, 75) << name << ": " << row.what;
      EXPECT_NE(run.out.find(" 75  Path/File access error after  1 \r\n"),
                std::string::npos)
          << name << ": " << row.what << "\n"
          << run.out;
      EXPECT_EQ(outside.List(), std::vector<std::string>({"target"}))
          << name << ": " << row.what;
      EXPECT_EQ(outside.Read("target"), "precious\n");
      if (std::string(name) == "echotxt") {
        EXPECT_FALSE(dir.Exists("echolog")) << row.what;  // never reached
      }
    }
  }
}

// A field that holds CR LF cannot forge a line of the log, nor of the
// output of a pipe: the log holds whole record lines.
TEST(GatherEndToEnd, FieldsCannotBreakTheirLine) {
  TempDir dir;
  dir.Write("1.msg", Message("Evil\r\nFrom:-- forged", "a"));
  dir.Write("2.msg", Message("Good", "b"));
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"LANG", "C"}};
  RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(CountRecordLines(dir.Read("echolog")), 2);
  EXPECT_NE(run.out.find("\r\nEvil??From:-- for*All"), std::string::npos)
      << run.out;
  // Under a UTF-8 locale a pipe gets what a terminal shows.
  options.env = {{"LANG", "C.UTF-8"}};
  run = RunProgram(options);
  EXPECT_NE(run.out.find("\r\nEvil♪◙From:-- for*All"), std::string::npos)
      << run.out;
}

// A file that cannot be read is left out with its reason on the screen; the
// others are reported, and the status is that file's error code.
TEST(GatherEndToEnd, FailedCopyEndsTheRunWithItsCode) {
  TempDir dir;
  RunOptions options;
  if (::geteuid() == 0) {
    if (!CanRunAsNobody(dir.path())) {
      GTEST_SKIP() << "running as root, and user " << kNobody
                   << " cannot run the program here";
    }
    options.uid = kNobody;
    options.gid = kNobody;
  }
  dir.Write("1.msg", Message("One", "a"));
  dir.Write("2.msg", Message("Two", "b"));
  dir.Write("3.msg", Message("Three", "c"));
  ::chmod(dir.Path("2.msg").c_str(), 0);
  options.dir = dir.path();
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 75) << run.err;
  EXPECT_NE(run.out.find("copy echotxt + 2.msg /b\r\nPermission denied - "
                         "2.msg\r\n        0 file(s) copied.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(CountRecordLines(dir.Read("echolog")), 2);
  EXPECT_EQ(run.out.find(" 75  Path/File"), std::string::npos);
}

// The screen may go away (a pager that quits, `| head`); the log must still
// get every line, and the run must end normally.
// Started with its standard descriptors closed, the run still writes its
// screen nowhere but to the screen: the stream and the log are whole.
TEST(GatherEndToEnd, ClosedStandardDescriptorsTakeNoFileOfTheRun) {
  const struct {
    bool in, out, err;
  } table[] = {{true, true, false}, {true, true, true}, {false, true, true}};
  for (const auto& row : table) {
    TempDir dir;
    std::string stream;
    // More than one block of screen output, which goes out when it fills.
    for (int i = 1; i <= 1500; ++i) {
      const std::string message = Message("Ann" + std::to_string(i), "Body");
      dir.Write(std::to_string(i) + ".msg", message);
      stream += message;
    }
    RunOptions options;
    options.dir = dir.path();
    if (row.in) options.stdin_path = "";
    options.close_stdout = row.out;
    options.close_stderr = row.err;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << row.in << row.out << row.err;
    EXPECT_EQ(dir.Read("echotxt"), stream);
    EXPECT_EQ(CountRecordLines(dir.Read("echolog")), 1500);
  }
}

// A low limit of open files costs no copy that one copy after another
// would have made: the readers keep within what the limit leaves.
TEST(GatherEndToEnd, LowDescriptorLimitFailsNoCopy) {
#ifdef MSGSCAN_SANITIZED
  constexpr int kSanitizerFiles = 8;  // the runtime's own
#else
  constexpr int kSanitizerFiles = 0;
#endif
  for (int limit : {8 + kSanitizerFiles, 12 + kSanitizerFiles}) {
    TempDir dir;
    std::string stream;
    for (int i = 1; i <= 400; ++i) {
      const std::string message = Message("Ann" + std::to_string(i), "Body");
      dir.Write(std::to_string(i) + ".msg", message);
      stream += message;
    }
    RunOptions options;
    options.dir = dir.path();
    options.descriptor_limit = limit;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << limit << ": " << run.err;
    EXPECT_EQ(run.err, "") << limit;
    EXPECT_EQ(run.out.find("0 file(s) copied"), std::string::npos) << limit;
    EXPECT_EQ(dir.Read("echotxt"), stream) << limit;
    EXPECT_EQ(CountRecordLines(dir.Read("echolog")), 400) << limit;
  }
}

// A stream that cannot grow past a limit in the middle of a file keeps no
// part of that file: the log has a line for each file the screen says was
// copied and no other, and standard error says why.
TEST(GatherEndToEnd, StreamLimitInsideAFileLeavesNoPartOfIt) {
  TempDir dir;
  std::vector<std::string> messages;
  for (int i = 1; i <= 6; ++i) {
    messages.push_back(
        Message("Ann" + std::to_string(i), std::string(300 * i, 'x')));
    dir.Write(std::to_string(i) + ".msg", messages.back());
  }
  RunOptions options;
  options.dir = dir.path();
  options.args = {};
  // Room for the first two files and part of the third.
  options.file_size_limit = static_cast<long long>(
      messages[0].size() + messages[1].size() + messages[2].size() / 2);
  options.ignored_signals = {SIGXFSZ};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 61) << run.out;
  EXPECT_EQ(dir.Read("echotxt"), messages[0] + messages[1]);
  EXPECT_NE(run.out.find("copy echotxt + 3.msg /b\r\nFile too large - "
                         "echotxt\r\n        0 file(s) copied.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(CountRecordLines(dir.Read("echolog")), 2);
  EXPECT_NE(run.out.find("Ann2"), std::string::npos);
  EXPECT_EQ(run.out.find("Ann3  "), std::string::npos);
  EXPECT_EQ(run.err.rfind("msgscan: echotxt: File too large\n", 0), 0u)
      << run.err;
}

TEST(GatherEndToEnd, ScreenThatGoesAwayLosesNothingFromTheLog) {
  TempDir dir;
  const int kMessages = 3000;
  for (int i = 1; i <= kMessages; ++i) {
    dir.Write(std::to_string(i) + ".msg",
              Message("From " + std::to_string(i), "t"));
  }
  RunOptions options;
  options.dir = dir.path();
  options.program = "/bin/bash";
  options.args = {"-c", std::string("set -o pipefail; '") + MSGSCAN_BINARY +
                            "' | head -n 1"};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "copy echotxt + 1.msg /b\r\n");
  EXPECT_EQ(CountRecordLines(dir.Read("echolog")), kMessages);
}

TEST(GatherEndToEnd, SecondRunInTheSameDirectoryIsRefused) {
  TempDir dir;
  dir.Write("1.msg", Message("One", "a"));
  dir.Write("echotxt", "the other run's stream");
  dir.Write("echolog", "the other run's log");
  int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  RunOptions options;
  options.dir = dir.path();
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 70);
  EXPECT_EQ(run.out, " 70  Permission denied after  1 \r\n");
  EXPECT_EQ(run.err, "msgscan: another run is scanning this folder\n");
  EXPECT_EQ(dir.Read("echotxt"), "the other run's stream");
  EXPECT_EQ(dir.Read("echolog"), "the other run's log");
  ::close(held);
  EXPECT_EQ(RunProgram(options).status, 0);
}

// What goes wrong is said in plain words on standard error; the screen's
// report line keeps its code.
TEST(GatherEndToEnd, ErrorsInPlainWords) {
  const struct {
    const char* what;
    std::function<void(TempDir&)> make;
    int status;
    std::string err;
  } table[] = {
      {"an echolog that is a symbolic link",
       [](TempDir& dir) {
         ASSERT_EQ(::symlink("elsewhere", dir.Path("echolog").c_str()), 0);
       },
       75, "msgscan: echolog is a symbolic link\n"},
      {"an echotxt that is a symbolic link",
       [](TempDir& dir) {
         ASSERT_EQ(::symlink("/tmp/x", dir.Path("echotxt").c_str()), 0);
       },
       75, "msgscan: echotxt is a symbolic link\n"},
  };
  for (const auto& row : table) {
    TempDir dir;
    dir.Write("1.msg", Message("One", "a"));
    row.make(dir);
    RunOptions options;
    options.dir = dir.path();
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, row.status) << row.what;
    EXPECT_EQ(run.err, row.err) << row.what;
  }
  // A folder the user cannot read (root reads any).
  TempDir dir;
  dir.Write("1.msg", Message("One", "a"));
  if (!CanRunAsNobody(dir.path())) GTEST_SKIP() << "no user to run as";
  ::chmod(dir.path().c_str(), 0333);
  RunOptions options;
  options.dir = dir.path();
  options.uid = kNobody;
  options.gid = kNobody;
  RunResult run = RunProgram(options);
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.err, "msgscan: cannot read this folder: Permission denied\n");
}

TEST(GatherEndToEnd, WritesNothingButTheStreamAndTheLog) {
  TempDir parent;
  ASSERT_EQ(::mkdir(parent.Path("msgs").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(parent.Path("other").c_str(), 0777), 0);
  parent.Write("other/echotxt", "not mine");
  parent.Write("msgs/1.msg", Message("One", "a"));
  parent.Write("msgs/2.msg", Message("Two", "b"));
  parent.Write("msgs/notes.txt", "notes");
  RunOptions options;
  options.dir = parent.Path("msgs");
  ASSERT_EQ(RunProgram(options).status, 0);
  EXPECT_EQ(parent.List(), std::vector<std::string>({"msgs", "other"}));
  EXPECT_EQ(parent.Read("other/echotxt"), "not mine");
  EXPECT_EQ(parent.Read("msgs/1.msg"), Message("One", "a"));
  EXPECT_EQ(parent.Read("msgs/notes.txt"), "notes");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(options.dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>(
                       {"1.msg", "2.msg", "echolog", "echotxt", "notes.txt"}));
}

}  // namespace
}  // namespace msgscan::testing
