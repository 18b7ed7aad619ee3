// End-to-end: --new runs, which show and log only what arrived since the
// last one, whatever the files are called, even after a run killed in the
// middle of its commit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

std::string Message(int n) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      "Sender " + std::to_string(n), "All", "Subject " + std::to_string(n),
      "22 Dec 26  10:00:00",
      msgwrite::EchomailText("AREA", "Body of message " + std::to_string(n),
                             "2:250/1")));
}

// How many times each sender's record line is in `text`, by sender; and
// whether every line of it is whole (ends in CR LF).
std::map<std::string, int> Senders(const std::string& text,
                                   bool* whole = nullptr) {
  std::map<std::string, int> count;
  if (whole) *whole = text.empty() || text.ends_with("\r\n");
  for (size_t at = text.find("Sender "); at != std::string::npos;
       at = text.find("Sender ", at + 1)) {
    ++count[text.substr(at, text.find(' ', at + 7) - at)];
  }
  return count;
}

std::map<std::string, int> Once(std::vector<int> numbers) {
  std::map<std::string, int> count;
  for (int n : numbers) count["Sender " + std::to_string(n)] = 1;
  return count;
}

RunResult RunIn(const TempDir& dir, std::vector<std::string> args,
                long long file_size_limit = -1) {
  RunOptions options;
  options.dir = dir.path();
  options.args = std::move(args);
  options.file_size_limit = file_size_limit;
  return RunProgram(options);
}

TEST(NewEndToEnd, RenumberedAndPlainRunsChangeNothingResetStartsAfresh) {
  TempDir dir;
  for (int n = 1; n <= 3; ++n)
    dir.Write(std::to_string(n) + ".msg", Message(n));
  RunResult first = RunIn(dir, {"--new", "-q"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Senders(first.out), Once({1, 2, 3}));
  EXPECT_TRUE(dir.Exists("echoseen"));
  EXPECT_FALSE(dir.Exists("echoseen.new"));
  const std::string state = dir.Read("echoseen");

  // A plain run reports everything and leaves the state alone.
  EXPECT_EQ(Senders(RunIn(dir, {"-q"}).out), Once({1, 2, 3}));
  EXPECT_EQ(dir.Read("echoseen"), state);

  // A packer renumbers after a purge of 1.msg; one message arrives.
  ::unlink(dir.Path("1.msg").c_str());
  ::rename(dir.Path("2.msg").c_str(), dir.Path("1.msg").c_str());
  ::rename(dir.Path("3.msg").c_str(), dir.Path("2.msg").c_str());
  dir.Write("3.msg", Message(4));
  const size_t logged = dir.Read("echolog").size();
  RunResult next = RunIn(dir, {"--new", "-q"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Senders(next.out), Once({4}));
  EXPECT_EQ(Senders(dir.Read("echolog").substr(logged)), Once({4}));
  EXPECT_EQ(next.out.find("From:------------"), 0u) << next.out;

  RunResult reset = RunIn(dir, {"--new", "--reset", "-q"});
  EXPECT_EQ(reset.status, 0);
  EXPECT_EQ(Senders(reset.out), Once({2, 3, 4}));

  // A damaged state is an error, not a reason to report it all again.
  std::string damaged = dir.Read("echoseen");
  damaged[damaged.size() - 100] ^= 1;
  dir.Write("echoseen", damaged);
  const std::string log = dir.Read("echolog");
  RunResult refused = RunIn(dir, {"--new", "-q"});
  EXPECT_EQ(refused.status, 65);
  EXPECT_EQ(refused.err,
            "msgscan: echoseen is damaged: its checksum is wrong; msgscan "
            "--new --reset starts the folder afresh\n");
  EXPECT_EQ(dir.Read("echolog"), log);
  EXPECT_EQ(dir.Read("echoseen"), damaged);
}

// The largest file the program may write stops it (a disk full) in the
// middle of appending its lines to the log: the next run completes that
// commit, and every message is in the log once, on whole lines.
TEST(NewEndToEnd, KilledWhileAppendingToTheLogThenACleanRun) {
  for (long long past : {0, 500, 1000, 3000}) {
    TempDir dir;
    // A log of earlier runs, larger than any other file the run writes.
    dir.Write("echolog", std::string(40 * 1024, 'x') + "\r\n");
    for (int n = 1; n <= 2; ++n) {
      dir.Write(std::to_string(n) + ".msg", Message(n));
    }
    ASSERT_EQ(RunIn(dir, {"--new", "-q"}).status, 0);
    for (int n = 3; n <= 60; ++n) {
      dir.Write(std::to_string(n) + ".msg", Message(n));
    }
    const long long limit =
        static_cast<long long>(dir.Read("echolog").size()) + past;
    RunResult killed = RunIn(dir, {"--new", "-q"}, limit);
    EXPECT_EQ(killed.status, 61) << past << killed.err;
    EXPECT_TRUE(dir.Exists("echoseen.new")) << past;

    RunResult clean = RunIn(dir, {"--new", "-q"});
    EXPECT_EQ(clean.status, 0) << past << clean.err;
    EXPECT_FALSE(dir.Exists("echoseen.new")) << past;
    std::vector<int> all;
    for (int n = 1; n <= 60; ++n) all.push_back(n);
    bool whole = false;
    EXPECT_EQ(Senders(dir.Read("echolog"), &whole), Once(all)) << past;
    EXPECT_TRUE(whole) << past;
    EXPECT_EQ(Senders(RunIn(dir, {"--new", "-q"}).out), Once({})) << past;
  }
}

// Many areas: the summary says how many messages of each are new.
TEST(NewEndToEnd, TheSummaryCountsTheNew) {
  TempDir dir;
  for (const char* area : {"one", "two"}) {
    ::mkdir(dir.Path(area).c_str(), 0755);
    dir.Write(std::string(area) + "/1.msg", Message(1));
    dir.Write(std::string(area) + "/2.msg", Message(2));
  }
  ASSERT_EQ(RunIn(dir, {"--new", "-q", "one", "two"}).status, 0);
  dir.Write("two/3.msg", Message(3));
  RunResult run = RunIn(dir, {"--new", "-q", "one", "two"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Quiet: an area with nothing new shows nothing, and the summary lists
  // only the areas with news, then the total over all of them.
  EXPECT_EQ(run.out.find("==> one <=="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Summary:\r\n"
                         "  area  messages  new  outcome\r\n"
                         "  two          3    1  ok\r\n"
                         "  2 areas, 5 messages, 1 new, 0 failed\r\n"),
            std::string::npos)
      << run.out;
  // Nothing new anywhere: nothing at all.
  RunResult quiet = RunIn(dir, {"--new", "-q", "one", "two"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace msgscan::testing
