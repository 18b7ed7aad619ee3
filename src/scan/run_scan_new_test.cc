// Runs under --new on the fakes: what each run reports over a history of
// the folder, and what a kill or a failure at any change to the files
// leaves for the next run.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "msgwrite/message_writer.h"
#include "scan/run_scan.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using msgwrite::StoredMessage;
using testing::FakeFileSystem;
using testing::FakePlatform;

// A message told apart from the others by its subject and sender.
StoredMessage Msg(const std::string& subject, const std::string& from = "Ann",
                  const std::string& body = "Hello") {
  StoredMessage m =
      msgwrite::MakeMessage(from, "All", subject, "22 Dec 26  10:00:00",
                            msgwrite::EchomailText("TEST", body, "2:250/1"));
  m.numbers[msgwrite::kOrigNet] = 250;
  m.numbers[msgwrite::kOrigNode] = 1;
  return m;
}

// The record line of `m`, as the log has it.
std::string LineOf(const StoredMessage& m) {
  auto fit = [](const std::string& s, size_t w) {
    if (s.size() > w) return s.substr(0, w - 1) + "*";
    return s + std::string(w - s.size(), ' ');
  };
  return fit(m.from, 18) + fit(m.to, 18) + fit(m.date, 20) + fit(m.subject, 23);
}

std::vector<std::string> LinesOf(const std::vector<StoredMessage>& messages) {
  std::vector<std::string> lines;
  for (const StoredMessage& m : messages) lines.push_back(LineOf(m));
  return lines;
}

// The lines of `text` that are not header lines, each without its CR LF;
// a last line without one is kept as it is.
std::vector<std::string> RecordLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line =
        text.substr(at, end == std::string::npos ? end : end - at);
    if (!line.starts_with("From:")) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// Puts these messages in the folder in place of its message files.
void SetFolder(FakeFileSystem& files,
               const std::vector<std::pair<int, StoredMessage>>& messages) {
  for (const std::string& name : files.Names()) {
    if (name.ends_with(".msg")) files.Remove(name);
  }
  for (const auto& [number, m] : messages) {
    files[std::to_string(number) + ".msg"].bytes = msgwrite::WriteMessage(m);
  }
}

int RunNew(FakePlatform& fakes, bool reset = false) {
  Platform platform = fakes.platform();
  return RunScanWith(
      platform, RunOptions{.quiet = true, .new_only = true, .reset = reset});
}

TEST(NewRunsTest, EachRunReportsWhatArrivedSinceTheLast) {
  const StoredMessage a = Msg("A"), b = Msg("B"), c = Msg("C"), d = Msg("D");
  StoredMessage a_read = a;  // as a reader and a tosser leave it
  a_read.numbers[msgwrite::kTimesRead] = 3;
  a_read.numbers[msgwrite::kCost] = 12;
  a_read.numbers[msgwrite::kReplyTo] = 7;
  a_read.numbers[msgwrite::kNextReply] = 9;
  a_read.numbers[msgwrite::kAttribute] = 0x0104;
  StoredMessage a_routed = a;  // as a scanner passes it on
  const std::string seen_by = "SEEN-BY: 250/1 2 5 10\r";
  const std::string path = "\x01PATH: 250/1\r";
  a_routed.text.replace(a_routed.text.find(seen_by), seen_by.size(),
                        "SEEN-BY: 250/1 2 5 10 20\r\nSEEN-BY: 251/1\r");
  a_routed.text.replace(a_routed.text.find(path), path.size(),
                        "\x01PATH: 250/1 251/1\r\x01Via 2:251/1 @20261222\r");
  const StoredMessage a_edited = Msg("A", "Ann", "Hello again");
  const StoredMessage a_other = Msg("A", "Bob");  // the text under a name

  using Files = std::vector<std::pair<int, StoredMessage>>;
  struct Run {
    Files files;
    std::vector<StoredMessage> reported;
  };
  const struct {
    const char* name;
    std::vector<Run> runs;
  } table[] = {
      {"add", {{{{1, a}, {2, b}}, {a, b}}, {{{1, a}, {2, b}, {3, c}}, {c}}}},
      {"renumber everything",
       {{{{5, a}, {6, b}, {7, c}}, {a, b, c}},
        {{{1, a}, {2, b}, {3, c}}, {}},
        {{{1, c}, {2, b}, {3, a}}, {}}}},
      {"purge then add",
       {{{{1, a}, {2, b}, {3, c}}, {a, b, c}},
        {{{1, b}, {2, c}}, {}},
        {{{1, b}, {2, c}, {3, d}}, {d}},
        {{{1, a}, {2, b}, {3, c}, {4, d}}, {a}}}},
      {"a duplicate pair",
       {{{{1, a}, {2, a}}, {a, a}},
        {{{1, a}, {2, a}, {3, b}}, {b}},
        {{{1, a}, {3, b}}, {}},
        {{{1, a}, {2, a}, {3, b}}, {a}}}},
      {"attributes changed", {{{{1, a}}, {a}}, {{{1, a_read}}, {}}}},
      {"SEEN-BY and PATH changed", {{{{1, a}}, {a}}, {{{1, a_routed}}, {}}}},
      {"the text edited", {{{{1, a}}, {a}}, {{{1, a_edited}}, {a_edited}}}},
      {"the same text under two names",
       {{{{1, a}}, {a}}, {{{1, a}, {2, a_other}}, {a_other}}}},
  };
  for (const auto& history : table) {
    FakePlatform fakes;
    for (size_t i = 0; i < history.runs.size(); ++i) {
      const Run& run = history.runs[i];
      const std::string name = history.name + (" run " + std::to_string(i));
      SetFolder(fakes.files, run.files);
      const size_t logged = fakes.files["echolog"].bytes.size();
      const size_t shown = fakes.console.output.size();
      ASSERT_EQ(RunNew(fakes), 0) << name << fakes.console.errors;
      EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
                LinesOf(run.reported))
          << name;
      EXPECT_EQ(RecordLines(fakes.console.output.substr(shown)),
                LinesOf(run.reported))
          << name;
      EXPECT_FALSE(fakes.files.Has(kSeenTempName)) << name;
    }
  }
}

TEST(NewRunsTest, ResetReportsEverythingAgainAndPlainRunsLeaveTheStateAlone) {
  FakePlatform fakes;
  const StoredMessage a = Msg("A"), b = Msg("B");
  SetFolder(fakes.files, {{1, a}, {2, b}});
  ASSERT_EQ(RunNew(fakes), 0);
  const std::string state = fakes.files[kSeenName].bytes;

  Platform platform = fakes.platform();
  ASSERT_EQ(RunScanWith(platform, {}), 0);  // a plain run reports all
  EXPECT_EQ(fakes.files[kSeenName].bytes, state);

  size_t logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            std::vector<std::string>{});

  logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes, /*reset=*/true), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            LinesOf({a, b}));
}

// A message renamed between the listing and its read (a packer renumbering
// the folder) is missing from that run, which must not take it for purged:
// under its new name it is not new, and nothing is logged twice.
TEST(NewRunsTest, MessageRenamedBeforeItIsReadIsNotPurged) {
  const StoredMessage a = Msg("A"), b = Msg("B"), c = Msg("C");
  FakePlatform fakes;
  SetFolder(fakes.files, {{1, a}, {2, b}, {3, c}});
  ASSERT_EQ(RunNew(fakes), 0);
  fakes.files["2.msg"].on_open = [&] { fakes.files.Rename("2.msg", "20.msg"); };
  size_t logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes), 0) << fakes.console.errors;
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            std::vector<std::string>{});
  ASSERT_TRUE(fakes.files.Has("20.msg"));
  fakes.files["20.msg"].on_open = nullptr;
  logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            std::vector<std::string>{});
  // Once a run has read every file, a message that is gone is purged.
  fakes.files.Remove("20.msg");
  ASSERT_EQ(RunNew(fakes), 0);
  SetFolder(fakes.files, {{1, a}, {2, b}, {3, c}});
  logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            LinesOf({b}));
}

// A folder renumbered under a run (a purge renames every file down while
// the run waits at a late one, and a tosser fills the last name): every
// name listed is read, yet the message that moved to a name already read
// is never met. The run is not taken as whole, so that message stays seen
// and nothing is logged twice; nor with the folder read in place.
TEST(NewRunsTest, FolderRenumberedUnderTheRunLogsNothingTwice) {
  for (const bool json : {false, true}) {
    const StoredMessage a = Msg("A"), b = Msg("B"), c = Msg("C"), d = Msg("D"),
                        e = Msg("E"), f = Msg("F");
    FakePlatform fakes;
    Platform platform = fakes.platform();
    const RunOptions options{.quiet = true, .json = json, .new_only = true};
    SetFolder(fakes.files, {{1, a}, {2, b}, {3, c}, {4, d}});
    ASSERT_EQ(RunScanWith(platform, options), 0);
    fakes.files["4.msg"].bytes = msgwrite::WriteMessage(d);
    fakes.files["5.msg"].bytes = msgwrite::WriteMessage(e);
    fakes.files["4.msg"].on_open = [&] {
      fakes.files["4.msg"].on_open = nullptr;
      fakes.files.Remove("1.msg");
      for (int n = 2; n <= 5; ++n) {
        fakes.files.Rename(std::to_string(n) + ".msg",
                           std::to_string(n - 1) + ".msg");
      }
      fakes.files["5.msg"].bytes = msgwrite::WriteMessage(f);
    };
    const std::string out = fakes.console.output;
    ASSERT_EQ(RunScanWith(platform, options), 0) << fakes.console.errors;
    ASSERT_EQ(RunScanWith(platform, options), 0) << fakes.console.errors;
    // d moved to 3.msg, already read, and was never met: it is not new.
    const std::string shown = fakes.console.output.substr(out.size());
    std::map<std::string, int> times;
    for (const StoredMessage& m : {a, b, c, d, e, f}) {
      const std::string mark =
          json ? "\"subject\":\"" + m.subject + "\"" : LineOf(m);
      for (size_t at = shown.find(mark); at != std::string::npos;
           at = shown.find(mark, at + 1)) {
        ++times[m.subject];
      }
    }
    EXPECT_EQ(times, (std::map<std::string, int>{{"E", 1}, {"F", 1}}))
        << json << shown;
  }
}

// A file read and then renamed to a later name of the listing (a tosser
// renumbering the folder behind a read-ahead) is met once, whether the run
// gathers the stream or reads the folder in place: its second meeting
// would be a copy beyond the state's count, new.
TEST(NewRunsTest, AFileRenamedToALaterNameIsMetOnce) {
  for (const bool json : {false, true}) {
    const StoredMessage a = Msg("A"), b = Msg("B"), c = Msg("C"), d = Msg("D");
    FakePlatform fakes;
    Platform platform = fakes.platform();
    const RunOptions options{.quiet = true, .json = json, .new_only = true};
    SetFolder(fakes.files, {{1, a}, {2, b}, {3, c}});
    ASSERT_EQ(RunScanWith(platform, options), 0);
    fakes.files["4.msg"].bytes = msgwrite::WriteMessage(d);
    fakes.files["2.msg"].on_open = [&] {
      fakes.files["2.msg"].on_open = nullptr;
      fakes.files.Rename("1.msg", "3.msg");
    };
    const std::string out = fakes.console.output;
    ASSERT_EQ(RunScanWith(platform, options), 0) << fakes.console.errors;
    const std::string shown = fakes.console.output.substr(out.size());
    for (const StoredMessage& m : {a, b, d}) {
      const std::string mark =
          json ? "\"subject\":\"" + m.subject + "\"" : LineOf(m);
      size_t times = 0;
      for (size_t at = shown.find(mark); at != std::string::npos;
           at = shown.find(mark, at + 1)) {
        ++times;
      }
      EXPECT_EQ(times, m.subject == "D" ? 1u : 0u)
          << json << " " << m.subject << "\n"
          << shown;
    }
  }
}

// A stop commits what reached the log: the next run reports the rest, and
// what the stopped run did not reach of the old messages stays seen.
TEST(NewRunsTest, StopCommitsWhatWasLogged) {
  const StoredMessage o1 = Msg("old 1"), o2 = Msg("old 2");
  const StoredMessage n1 = Msg("new 1"), n2 = Msg("new 2"), n3 = Msg("new 3");
  FakePlatform fakes;
  fakes.console = testing::FakeConsole(true);
  fakes.console.tick = kTerminalFlushNanos;  // every line goes out at once
  SetFolder(fakes.files, {{1, o1}, {2, o2}});
  ASSERT_EQ(RunNew(fakes), 0);
  SetFolder(fakes.files, {{1, n1}, {2, o1}, {3, n2}, {4, n3}, {5, o2}});
  fakes.console.on_write = [&] {
    if (fakes.console.output.find(LineOf(n1)) != std::string::npos) {
      fakes.stop.signal = SIGTERM;
    }
  };
  size_t logged = fakes.files["echolog"].bytes.size();
  EXPECT_EQ(RunNew(fakes), 128 + SIGTERM);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            LinesOf({n1}));
  EXPECT_FALSE(fakes.files.Has(kSeenTempName));

  fakes.console.on_write = nullptr;
  fakes.stop.signal = 0;
  logged = fakes.files["echolog"].bytes.size();
  ASSERT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            LinesOf({n2, n3}));
}

// Ten messages arrive while two that were there are renumbered and one is
// purged: across a run that ends at the change numbered `at` and the clean
// run after it, each arrives in the log exactly once, and no line is torn.
class CommitFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) old_.push_back(Msg("old " + std::to_string(i)));
    for (int i = 0; i < 10; ++i) {
      arriving_.push_back(Msg("new " + std::to_string(i), "Bob"));
    }
  }

  // The run that fails or is killed: false when it ran to its end.
  // With `power_cut`, what was not synced when it ended is lost.
  template <typename Break>
  bool BrokenThenClean(FakePlatform& fakes, Break arm, bool power_cut = false) {
    SetFolder(fakes.files, {{1, old_[0]}, {2, old_[1]}, {3, old_[2]}});
    EXPECT_EQ(RunNew(fakes), 0);
    std::vector<std::pair<int, StoredMessage>> now{{1, old_[1]}, {2, old_[2]}};
    for (size_t i = 0; i < arriving_.size(); ++i) {
      now.push_back({static_cast<int>(i) + 3, arriving_[i]});
    }
    SetFolder(fakes.files, now);
    fakes.files.MarkDurable();
    fakes.files.changes = 0;
    arm(fakes.files);
    bool broken = false;
    try {
      broken = RunNew(fakes) != 0;
    } catch (const testing::FakeKill&) {
      broken = true;
    }
    if (power_cut) fakes.files.PowerCut();
    fakes.files.kill_at = 0;
    fakes.files.fail_change_at = 0;
    EXPECT_EQ(RunNew(fakes), 0) << fakes.console.errors;
    return broken;
  }

  void ExpectEachOnce(FakePlatform& fakes, const std::string& name) {
    std::map<std::string, int> count;
    for (const std::string& line : RecordLines(fakes.files["echolog"].bytes)) {
      ++count[line];
    }
    std::map<std::string, int> want;
    for (const StoredMessage& m : old_) want[LineOf(m)] = 1;
    for (const StoredMessage& m : arriving_) want[LineOf(m)] = 1;
    EXPECT_EQ(count, want) << name;
    EXPECT_FALSE(fakes.files.Has(kSeenTempName)) << name;
    const size_t logged = fakes.files["echolog"].bytes.size();
    EXPECT_EQ(RunNew(fakes), 0) << name;
    EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
              std::vector<std::string>{})
        << name;
  }

  std::vector<StoredMessage> old_;
  std::vector<StoredMessage> arriving_;
};

TEST_F(CommitFaultTest, KillAtAnyChange) {
  for (int at = 1;; ++at) {
    FakePlatform fakes;
    const bool killed = BrokenThenClean(
        fakes, [at](FakeFileSystem& files) { files.kill_at = at; });
    ExpectEachOnce(fakes, "killed at change " + std::to_string(at));
    if (!killed) break;
  }
}

// The power goes at any change: the disk keeps only what was synced, and
// still every message is logged once.
TEST_F(CommitFaultTest, PowerCutAtAnyChange) {
  for (int at = 1;; ++at) {
    FakePlatform fakes;
    const bool cut = BrokenThenClean(
        fakes, [at](FakeFileSystem& files) { files.kill_at = at; }, true);
    ExpectEachOnce(fakes, "power cut at change " + std::to_string(at));
    if (!cut) break;
  }
}

TEST_F(CommitFaultTest, FailureAtAnyChange) {
  for (int err : {ENOSPC, EIO}) {
    for (int at = 1;; ++at) {
      FakePlatform fakes;
      const bool failed = BrokenThenClean(fakes, [=](FakeFileSystem& files) {
        files.fail_change_at = at;
        files.fail_change = err;
      });
      ExpectEachOnce(fakes, "errno " + std::to_string(err) + " at change " +
                                std::to_string(at));
      if (!failed) break;
    }
  }
}

// The JSON reader's messages reach it through its output: an output that
// fails part way (a closed pipe, a full disk) ends the run with a failure,
// the state keeps only what was written, and the next run gives the rest,
// each message once in all.
TEST(NewRunsTest, JsonGivesEachMessageOnceWhateverItsOutputDoes) {
  FakePlatform fakes;
  std::vector<std::pair<int, StoredMessage>> folder;
  for (int i = 1; i <= 400; ++i) {
    folder.push_back(
        {i, Msg("message " + std::to_string(i), "Ann", std::string(200, 'x'))});
  }
  SetFolder(fakes.files, folder);
  const RunOptions json{.json = true, .new_only = true};
  // The lines go out in blocks of 64 KiB: the second one's write fails.
  fakes.console.fail_at = 2;
  Platform platform = fakes.platform();
  EXPECT_NE(RunScanWith(platform, json), 0);
  const std::string first = fakes.console.output;
  fakes.console = testing::FakeConsole(false);
  EXPECT_EQ(RunScanWith(platform, json), 0) << fakes.console.errors;
  const std::string second = fakes.console.output;
  std::map<std::string, int> given;
  for (const std::string& out : {first, second}) {
    for (size_t at = 0;
         (at = out.find("\"subject\":\"", at)) != std::string::npos;) {
      at += 11;
      ++given[out.substr(at, out.find('"', at) - at)];
    }
  }
  EXPECT_GT(first.size(), 0u);
  EXPECT_GT(second.size(), 0u);
  EXPECT_EQ(given.size(), folder.size());
  for (const auto& [subject, times] : given) EXPECT_EQ(times, 1) << subject;
  fakes.console = testing::FakeConsole(false);
  EXPECT_EQ(RunScanWith(platform, json), 0);
  EXPECT_EQ(fakes.console.output, "");
}

// The statistics of a --new run are shown before its state is committed:
// a run that fails between the two counts the area again, never not at all.
TEST(NewRunsTest, StatisticsAreShownBeforeTheirCommit) {
  FakePlatform fakes;
  SetFolder(fakes.files, {{1, Msg("one")}, {2, Msg("two")}});
  bool committed_when_shown = true;
  fakes.console.on_write = [&] {
    if (fakes.console.output.find("2 messages") != std::string::npos) {
      committed_when_shown = fakes.files.Has("echoseen.stats");
      fakes.console.on_write = nullptr;
    }
  };
  Platform platform = fakes.platform();
  EXPECT_EQ(RunScanWith(platform, RunOptions{.new_only = true, .stats = true}),
            0)
      << fakes.console.errors;
  EXPECT_NE(fakes.console.output.find("2 messages"), std::string::npos)
      << fakes.console.output;
  EXPECT_FALSE(committed_when_shown);
  EXPECT_TRUE(fakes.files.Has("echoseen.stats"));
}

// A sync of the folder that fails once the state is in place is a warning:
// the commit stands, the status is 0, and the next run reports nothing.
TEST(NewRunsTest, FolderSyncFailingAfterTheCommitIsAWarning) {
  FakePlatform fakes;
  SetFolder(fakes.files, {{1, Msg("A")}, {2, Msg("B")}});
  fakes.files.fail_sync_directory = EIO;
  EXPECT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(fakes.console.errors,
            "msgscan: warning: the folder was not synced after the commit, "
            "which stands: Input/output error\n");
  EXPECT_TRUE(fakes.files.Has(kSeenName));
  EXPECT_FALSE(fakes.files.Has(kSeenTempName));
  fakes.files.fail_sync_directory = 0;
  const size_t logged = fakes.files["echolog"].bytes.size();
  EXPECT_EQ(RunNew(fakes), 0);
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes.substr(logged)),
            std::vector<std::string>{});
}

// A commit that failed on the log waits for the next run; a log rotated
// meanwhile is no damage: those messages go to the new log.
TEST(NewRunsTest, CommitLeftForARotatedLogIsDropped) {
  const StoredMessage a = Msg("A"), b = Msg("B");
  FakePlatform fakes;
  SetFolder(fakes.files, {{1, a}});
  ASSERT_EQ(RunNew(fakes), 0);
  SetFolder(fakes.files, {{1, a}, {2, b}});
  fakes.files["echolog"].fail_write = ENOSPC;
  EXPECT_EQ(RunNew(fakes), kDiskFull);
  EXPECT_TRUE(fakes.files.Has(kSeenTempName));
  fakes.files["echolog"].fail_write = 0;
  fakes.files.Rename("echolog", "echolog.1");
  const std::string rotated = fakes.files["echolog.1"].bytes;

  ASSERT_EQ(RunNew(fakes), 0) << fakes.console.errors;
  EXPECT_EQ(RecordLines(fakes.files["echolog"].bytes), LinesOf({b}));
  EXPECT_EQ(fakes.files["echolog.1"].bytes, rotated);
  EXPECT_FALSE(fakes.files.Has(kSeenTempName));
}

TEST(NewRunsTest, DamagedStateIsAnErrorAndIsLeftAsItIs) {
  const StoredMessage a = Msg("A");
  FakePlatform good;
  SetFolder(good.files, {{1, a}});
  ASSERT_EQ(RunNew(good), 0);
  const std::string state = good.files[kSeenName].bytes;
  std::string flipped = state;
  flipped[flipped.size() - 30] ^= 0x01;  // in the trailer's sizes
  std::string entry_flipped = state;
  entry_flipped[entry_flipped.size() - 90] ^= 0x40;  // in an entry
  std::string future = state;
  future[state.size() - 80 + 12] = 2;  // the format version
  const struct {
    const char* name;
    std::string bytes;
    bool link;
    int status;
    std::string reason;
  } table[] = {
      {"an entry changed", entry_flipped, false, 65,
       "msgscan: echoseen is damaged: its checksum is wrong"},
      {"the sizes changed", flipped, false, 65, "msgscan: echoseen is damaged"},
      {"cut short", state.substr(0, state.size() - 1), false, 65,
       "msgscan: echoseen is damaged"},
      {"empty", "", false, 65, "msgscan: echoseen is damaged: it is cut short"},
      {"another version", future, false, 65,
       "msgscan: echoseen is of a format this version of msgscan does not "
       "know"},
      {"a symbolic link", state, true, 75,
       "msgscan: echoseen is not a regular file: move it away"},
  };
  for (const auto& row : table) {
    FakePlatform fakes;
    SetFolder(fakes.files, {{1, a}});
    fakes.files[kSeenName].bytes = row.bytes;
    fakes.files[kSeenName].link = row.link;
    EXPECT_EQ(RunNew(fakes), row.status) << row.name;
    EXPECT_EQ(fakes.console.errors.rfind(row.reason, 0), 0u)
        << row.name << ": " << fakes.console.errors;
    EXPECT_EQ(fakes.files[kSeenName].bytes, row.bytes) << row.name;
    EXPECT_EQ(fakes.files["echolog"].bytes, "") << row.name;
    EXPECT_FALSE(fakes.files.Has(kSeenTempName)) << row.name;
    // Starting afresh is the sysop's call; what is not a file msgscan
    // wrote is the sysop's to move.
    const int afresh = row.link ? 75 : 0;
    EXPECT_EQ(RunNew(fakes, /*reset=*/true), afresh) << row.name;
    EXPECT_EQ(RunNew(fakes), afresh) << row.name;
  }
}

}  // namespace
}  // namespace msgscan
