// End-to-end: the real binary under the system's limits and faults, and
// against hostile configs and folders: every failure is said with its
// status, nothing hangs, nothing is logged twice, and no byte of a file
// outside the folder is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

std::string Message(int n, size_t body = 20) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      "Sender " + std::to_string(n), "All", "Subject " + std::to_string(n),
      "22 Dec 26  10:00:00",
      msgwrite::EchomailText("AREA", std::string(body, 'b'), "2:250/1")));
}

RunResult RunIn(const std::string& dir, std::vector<std::string> args,
                RunOptions options = {}) {
  options.dir = dir;
  options.args = std::move(args);
  return RunProgram(options, std::chrono::seconds(20));
}

// How many times each sender's line is in `text`.
std::map<std::string, int> Senders(const std::string& text) {
  std::map<std::string, int> count;
  for (size_t at = text.find("Sender "); at != std::string::npos;
       at = text.find("Sender ", at + 1)) {
    ++count[text.substr(at, text.find(' ', at + 7) - at)];
  }
  return count;
}

// A packer renumbers the folder over and over while --new runs: every
// message is logged once, whatever name it had when a run listed it.
TEST(LimitsEndToEnd, RenumberingWhileNewRunsLogsEachMessageOnce) {
  constexpr int kMessages = 200;
  TempDir dir;
  for (int n = 1; n <= kMessages; ++n) {
    dir.Write(std::to_string(n) + ".msg", Message(n, 2000));
  }
  std::atomic<bool> done = false;
  std::thread packer([&] {
    for (int round = 0; !done; ++round) {
      // Each message moves from the names of one range to the other's.
      const int from = round % 2 == 0 ? 0 : 1000;
      const int to = 1000 - from;
      for (int n = 1; n <= kMessages && !done; ++n) {
        std::filesystem::rename(dir.Path(std::to_string(from + n) + ".msg"),
                                dir.Path(std::to_string(to + n) + ".msg"));
        // A few renames during each run's listing and reads, as a packer
        // makes them.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    }
  });
  for (int run = 0; run < 8; ++run) {
    EXPECT_EQ(RunIn(dir.path(), {"--new", "-q"}).status, 0) << run;
  }
  done = true;
  packer.join();
  ASSERT_EQ(RunIn(dir.path(), {"--new", "-q"}).status, 0);
  const std::map<std::string, int> logged = Senders(dir.Read("echolog"));
  EXPECT_EQ(logged.size(), static_cast<size_t>(kMessages));
  for (const auto& [sender, times] : logged) {
    EXPECT_EQ(times, 1) << sender;
  }
}

// A file size limit met while gathering is a disk full for that file: the
// stream keeps no part of it, the run reports the files before it, says
// why and ends with 61.
TEST(LimitsEndToEnd, FileSizeLimitWhileGathering) {
  TempDir one;
  for (int n = 1; n <= 6; ++n)
    one.Write(std::to_string(n) + ".msg", Message(n, 3000));
  RunOptions options;
  options.file_size_limit = 10000;  // three and a part of the six
  RunResult run = RunIn(one.path(), {}, options);
  EXPECT_EQ(run.status, 61) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  const std::string stream = one.Read("echotxt");
  EXPECT_EQ(stream, Message(1, 3000) + Message(2, 3000) + Message(3, 3000));
  EXPECT_EQ(Senders(one.Read("echolog")).size(), 3u);
}

// Configs that would take all memory or never end: each is a clear error
// with its file and line, quickly, even with little memory to map.
TEST(LimitsEndToEnd, HostileConfigsEndWithAClearError) {
  TempDir dir;
  std::string doubling = "set B=xx\n";
  for (int i = 0; i < 40; ++i) doubling += "set B=[B][B]\n";
  doubling += "EchoArea A [B]\n";
  const struct {
    const char* what;
    std::string config;
    int status;
    std::string says;
  } table[] = {
      {"a value that doubles", doubling, 2, ": a value longer than 64 KB"},
      {"a line of 50 MB", "EchoArea A /" + std::string(50 << 20, 'a') + "\n", 2,
       ":1: a line longer than 64 KB"},
      {"an include of itself by another spelling",
       "include ./config\nEchoArea A " + dir.path() + "\n", 2, "include loop"},
      {"an if that is never closed", "if 1\nEchoArea A /a\n", 2,
       ":1: if has no endif"},
      {"a name that is not set", "EchoArea A [NOPE]/a\n", 2,
       ":1: [NOPE] is not set"},
  };
  for (const auto& row : table) {
    dir.Write("config", row.config);
    RunOptions options;
#ifndef MSGSCAN_SANITIZED
    // The sanitizers map far more than this for themselves.
    options.address_space_limit = 300ll << 20;
#endif
    RunResult run =
        RunIn(dir.path(), {"-q", "--areas=" + dir.Path("config")}, options);
    EXPECT_FALSE(run.timed_out) << row.what;
    EXPECT_EQ(run.status, row.status) << row.what << ": " << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos)
        << row.what << ": " << run.err.substr(0, 300);
    EXPECT_LT(run.err.size(), 600u) << row.what;
  }
}

// Memory that runs out at any point of a run, from the first allocation
// on: the run ends with its out-of-memory report (the trap's line on the
// screen, or before the screen is set up a line on standard error) and
// status 14, never by a signal. The limits go up from where the program
// cannot load to where the whole run fits.
TEST(LimitsEndToEnd, MemoryRunningOutAnywhereIsReported) {
#ifdef MSGSCAN_SANITIZED
  GTEST_SKIP() << "the sanitizers map far more than these limits for "
                  "themselves";
#else
  TempDir dir;
  for (const char* area : {"a", "b"}) {
    ::mkdir(dir.Path(area).c_str(), 0755);
    for (int n = 1; n <= 30; ++n) {
      dir.Write(std::string(area) + "/" + std::to_string(n) + ".msg",
                Message(n, 300));
    }
  }
  const std::vector<std::vector<std::string> > runs = {
      {}, {"--json"}, {"-q", "--new", "a", "b"}, {"--json", "--new", "a", "b"}};
  int reported = 0;  // runs that met the trap's report
  for (const std::vector<std::string>& args : runs) {
    const std::string name = ::testing::PrintToString(args);
    int whole = 0;  // good runs one after another
    // Coarse steps while the program cannot load, fine ones from where it
    // can.
    bool loads = false;
    for (long long limit = 4 << 20; whole < 8 && limit < (96ll << 20);
         limit += loads ? 4 << 10 : 64 << 10) {
      for (const char* area : {"a", "b"}) {
        for (const char* file : {"echolog", "echotxt", "echoseen"}) {
          ::unlink(dir.Path(std::string(area) + "/" + file).c_str());
        }
      }
      std::filesystem::remove_all(dir.Path(kStateFolder));
      RunOptions options;
      options.address_space_limit = limit;
      options.env = {{"LC_ALL", "C"}};
      const RunResult run =
          RunIn(args.empty() ? dir.Path("a") : dir.path(), args, options);
      const std::string at = name + " at " + std::to_string(limit >> 10) +
                             " KiB: " + run.err.substr(0, 200);
      ASSERT_FALSE(run.timed_out) << at;
      if (run.status == 127) continue;  // the loader itself found no room
      loads = true;
      ASSERT_TRUE(run.status == 0 || run.status == 14) << at;
      if (args.size() > 0 && args[0] == "--json") {
        // The JSON that went out is whole lines.
        EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << at;
      }
      if (run.status == 0) {
        ++whole;
        continue;
      }
      whole = 0;
      EXPECT_NE(run.err.find("out of memory"), std::string::npos) << at;
      // However early memory runs out, the screen has the report line
      // (standard output under --json carries JSON lines alone).
      if (run.out.find(" 14  Out of string space after ") !=
          std::string::npos) {
        ++reported;
      } else {
        EXPECT_FALSE(args.empty() || args[0] != "--json") << at << run.out;
      }
    }
    EXPECT_EQ(whole, 8) << name << ": the run never fitted";
  }
  EXPECT_GT(reported, 0) << "the trap was never met";
#endif
}

// After a failure, a run whose standard input is an open pipe that says
// nothing (ssh without a terminal, a supervisor) ends at once.
TEST(LimitsEndToEnd, NoKeyWaitOnAPipe) {
  TempDir dir;
  dir.Write("1.msg", Message(1));
  ::mkdir(dir.Path("echolog").c_str(), 0755);  // the run fails: 75
  const std::string fifo = dir.Path("keys");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR);  // held open, silent
  ASSERT_GE(writer, 0);
  RunOptions options;
  options.dir = dir.path();
  options.stdin_path = fifo;
  RunResult run = RunProgram(options, std::chrono::seconds(10));
  ::close(writer);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 75);
  EXPECT_NE(run.out.find(" 75  Path/File access error"), std::string::npos);
}

// Standard output on a full disk: the run says so and fails; the log is
// whole (JSON writes none).
TEST(LimitsEndToEnd, FullStandardOutputIsAFailure) {
  for (const char* option : {"--json", "-q"}) {
    TempDir dir;
    for (int n = 1; n <= 400; ++n) {
      dir.Write(std::to_string(n) + ".msg", Message(n));
    }
    RunOptions options;
    options.stdout_path = "/dev/full";
    RunResult run = RunIn(dir.path(), {option}, options);
    EXPECT_EQ(run.status, 61) << option << run.err;
    EXPECT_NE(run.err.find("msgscan: standard output: No space left on device"),
              std::string::npos)
        << option << run.err;
    const bool json = std::string(option) == "--json";
    EXPECT_EQ(Senders(dir.Read("echolog")).size(), json ? 0u : 400u) << option;
  }
}

// The JSON reader's state keeps only what reached its output: a run into a
// full disk or a pipe closed early fails, and the messages it could not
// give are given by the next run; then nothing is new.
TEST(LimitsEndToEnd, JsonNewCommitsOnlyWhatItGave) {
  TempDir dir;
  for (int n = 1; n <= 2000; ++n) {
    dir.Write(std::to_string(n) + ".msg", Message(n));
  }
  RunOptions full;
  full.stdout_path = "/dev/full";
  RunResult run = RunIn(dir.path(), {"--json", "--new"}, full);
  EXPECT_EQ(run.status, 61) << run.err;
  run = RunIn(dir.path(), {"--json", "--new"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2000);
  run = RunIn(dir.path(), {"--json", "--new"});
  EXPECT_EQ(run.out, "");

  // A reader that stops after its first line: not a good run, and what
  // did not reach the pipe is given again.
  TempDir piped;
  for (int n = 1; n <= 2000; ++n) {
    piped.Write(std::to_string(n) + ".msg", Message(n));
  }
  RunOptions head;
  head.dir = piped.path();
  head.program = "/bin/bash";
  head.args = {"-c", std::string("'") + MSGSCAN_BINARY +
                         "' --json --new | head -n 1 >/dev/null; "
                         "echo \"${PIPESTATUS[0]}\""};
  run = RunProgram(head);
  EXPECT_NE(run.out, "0\n") << run.err;
  run = RunIn(piped.path(), {"--json", "--new"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(run.out.size(), 0u);
  run = RunIn(piped.path(), {"--json", "--new"});
  EXPECT_EQ(run.out, "");
}

// A reader under --new that shows its messages writes them out before it
// commits: an output that fails is the run's failure, and the next run
// shows them all again.
TEST(LimitsEndToEnd, ToMeNewCommitsNothingItCouldNotShow) {
  TempDir dir;
  for (int n = 1; n <= 400; ++n) {
    dir.Write(std::to_string(n) + ".msg", Message(n));
  }
  RunOptions options;
  options.env = {{"MSGSCAN_NAMES", "All"}};
  options.stdout_path = "/dev/full";
  RunResult run = RunIn(dir.path(), {"--new", "--to-me"}, options);
  EXPECT_EQ(run.status, 61) << run.err;
  options.stdout_path.clear();
  run = RunIn(dir.path(), {"--new", "--to-me"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Senders(run.out).size(), 400u);
  run = RunIn(dir.path(), {"--new", "--to-me"}, options);
  EXPECT_EQ(Senders(run.out).size(), 0u) << run.out;
}

// Names in any bytes still make valid JSON: what is not UTF-8 is U+FFFD.
TEST(LimitsEndToEnd, JsonIsValidUtf8) {
  TempDir dir;
  dir.Write("\xff\xfe.msg", Message(1));
  RunResult run = RunIn(dir.path(), {"--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json line = nlohmann::json::parse(run.out);
  EXPECT_EQ(line["file"], "\xef\xbf\xbd\xef\xbf\xbd.msg");
}

// A message file that is a link out of its folder is not read: its bytes
// reach neither the stream nor the log, the run says why and ends with 75;
// a link to a file of the folder is read.
TEST(LimitsEndToEnd, LinkOutOfTheFolderIsNotRead) {
  TempDir dir;
  TempDir outside;
  outside.Write("secret", Message(99));
  dir.Write("1.msg", Message(1));
  ASSERT_EQ(
      ::symlink(outside.Path("secret").c_str(), dir.Path("2.msg").c_str()), 0);
  ASSERT_EQ(::symlink("1.msg", dir.Path("3.msg").c_str()), 0);
  RunResult run = RunIn(dir.path(), {});
  EXPECT_EQ(run.status, 75);
  EXPECT_NE(run.err.find("2.msg is a symbolic link out of its folder"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Read("echotxt"), Message(1) + Message(1));
  EXPECT_EQ(Senders(dir.Read("echolog")).count("Sender 99"), 0u);
}

// A state that is not a regular file fails the area before the log gets a
// byte, --reset included, and stays where it is.
TEST(LimitsEndToEnd, StateThatIsADirectory) {
  for (const char* name : {"echoseen", "echoseen.new"}) {
    for (bool reset : {false, true}) {
      TempDir dir;
      dir.Write("1.msg", Message(1));
      ASSERT_EQ(::mkdir(dir.Path(name).c_str(), 0755), 0);
      std::vector<std::string> args{"--new"};
      if (reset) args.push_back("--reset");
      RunResult run = RunIn(dir.path(), args);
      EXPECT_EQ(run.status, 75) << name << reset;
      EXPECT_NE(run.err.find(std::string(name) + " is not a regular file"),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(dir.Exists("echolog") && !dir.Read("echolog").empty())
          << name << reset;
      EXPECT_TRUE(std::filesystem::is_directory(dir.Path(name)));
    }
  }
}

}  // namespace
}  // namespace msgscan::testing
