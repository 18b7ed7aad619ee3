// End-to-end: msgscan run hourly from cron over a node's areas. It says
// nothing until there is news, then exactly the news; the summary is a
// table that no width breaks; every mistake is said with a status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

std::string Message(const std::string& from, const std::string& to,
                    const std::string& subject) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      from, to, subject, "22 Dec 26  10:00:00",
      msgwrite::EchomailText("AREA", "Body of " + subject, "2:250/1")));
}

// An area's name longer than a screen's line is wide, with the summary
// heading's pad to it.
const std::string kLong =
    "PVT.4500.TEST.A.RATHER.LONG.NAME.INDEED.FOR.A.TABLE.OF.AREAS";
const std::string kPad(kLong.size() - 4, ' ');

// A node of three areas, one of them with a long name, and its sysop.
struct Node {
  TempDir dir;
  Node() {
    for (const char* area : {"ru.test", "pvt.long", "netmail"}) {
      ::mkdir(dir.Path(area).c_str(), 0755);
    }
    dir.Write(
        "config",
        "set base=" + dir.path() +
            "\nSysop Jan Visser\n"
            "NetmailArea NETMAIL [base]/netmail -b msg\n"
            "EchoArea RU.TEST [base]/ru.test\n"
            "EchoArea "
            "PVT.4500.TEST.A.RATHER.LONG.NAME.INDEED.FOR.A.TABLE.OF.AREAS "
            "[base]/pvt.long\n");
    Add("ru.test", 1, "Ann", "All", "One");
    Add("ru.test", 2, "Bob", "Jan Visser", "Two");
    Add("pvt.long", 1, "Cid", "All", "Three");
  }
  void Add(const std::string& area, int number, const std::string& from,
           const std::string& to, const std::string& subject) const {
    dir.Write(area + "/" + std::to_string(number) + ".msg",
              Message(from, to, subject));
  }
  RunResult Run(std::vector<std::string> args,
                const std::string& lock_wait = "30") const {
    RunOptions options;
    options.dir = dir.path();
    options.args = std::move(args);
    options.args.push_back("--areas=" + dir.Path("config"));
    options.env = {{"LANG", "C.UTF-8"},
                   {"MSGSCAN_NAMES", ""},
                   {"MSGSCAN_LOCK_WAIT", lock_wait}};
    return RunProgram(options);
  }
};

// The hourly line: everything the first time, then only the area with an
// arrival, then nothing at all, whether the folders were renumbered or not;
// the log of an area with nothing new gains no header.
TEST(CronEndToEnd, HourlySilentUntilThereIsNews) {
  Node node;
  const std::vector<std::string> hourly = {"-q", "--new"};
  RunResult first = node.Run(hourly);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Count(first.out, "==> "), 2u) << first.out;  // NETMAIL is empty
  EXPECT_NE(first.out.find("Bob "), std::string::npos);

  node.Add("pvt.long", 2, "Dan", "Jan Visser", "Four");
  const std::string ru_log = node.dir.Read(node.dir.Own("RU.TEST"));
  ASSERT_FALSE(ru_log.empty());
  RunResult second = node.Run(hourly);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out,
            "==> " + kLong + " (" + node.dir.Path("pvt.long") + ") <==\r\n" +
                second.out.substr(second.out.find("From:"), 80) +
                "Dan               Jan Visser        22 Dec 26  10:00:00 "
                "Four                   \r\n"
                "Summary:\r\n" +
                "  area" + std::string(41, ' ') +
                "  messages  new  to you  outcome\r\n" + "  " +
                kLong.substr(0, 44) +
                "*         2    1       1  ok\r\n"
                "  3 areas, 4 messages, 1 new, 1 to you, 0 failed\r\n");
  EXPECT_EQ(node.dir.Read(node.dir.Own("RU.TEST")), ru_log);

  std::filesystem::rename(node.dir.Path("ru.test/1.msg"),
                          node.dir.Path("ru.test/7.msg"));
  for (int run = 0; run < 2; ++run) {
    RunResult quiet = node.Run(hourly);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "") << run;
    EXPECT_EQ(quiet.err, "") << run;
  }
  EXPECT_EQ(node.dir.Read(node.dir.Own("RU.TEST")), ru_log);
}

// --to-me shows only the mail to the sysop, in every area, new or not, and
// leaves the logs as they were.
TEST(CronEndToEnd, ToMe) {
  Node node;
  RunResult run = node.Run({"-q", "--to-me"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Bob               Jan Visser"), std::string::npos);
  EXPECT_EQ(run.out.find("Ann "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Cid "), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, "==> "), 1u) << run.out;
  EXPECT_NE(run.out.find("  RU.TEST         2       1  ok\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(node.dir.Exists("ru.test/echolog"));
}

// One area, with mail to the sysop: its summary row is shown too.
TEST(CronEndToEnd, OneAreaWithMailToTheSysopHasASummary) {
  Node node;
  RunResult run = node.Run({"-q", "--area=RU.TEST"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Summary:\r\n  area     messages  to you  outcome\r\n"
                         "  RU.TEST         2       1  ok\r\n"
                         "  1 area, 2 messages, 1 to you, 0 failed\r\n"),
            std::string::npos)
      << run.out;
}

// On a terminal of any width the summary's rows are the same bytes, each
// one line: the terminal may fold a long one, the program never breaks it.
TEST(CronEndToEnd, SummaryRowsAreNeverBroken) {
  Node node;
  RunOptions options;
  options.dir = node.dir.path();
  options.args = {"-q", "--areas=" + node.dir.Path("config")};
  options.env = {{"LANG", "C.UTF-8"}, {"MSGSCAN_NAMES", ""}, {"TERM", "dumb"}};
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("failed", std::chrono::seconds(10)))
      << session.screen;
  // A row a line, within 79 columns: the long name gives way.
  const size_t row = session.screen.find("\n  " + kLong.substr(0, 40));
  ASSERT_NE(row, std::string::npos) << session.screen;
  const std::string line =
      session.screen.substr(row + 1, session.screen.find('\r', row) - row - 1);
  EXPECT_LE(line.size(), 79u) << line;
  EXPECT_NE(line.find("*  "), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("       1       0  ok")) << line;
}

// Each mistake is said, with a status cron can see.
TEST(CronEndToEnd, MistakesAreSaid) {
  Node node;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } table[] = {
      {{"--area=RU.X*"},
       2,
       "msgscan: --area=RU.X* matches no area of the config"},
      {{"--list-areas"}, 0, "(not created yet)"},
  };
  // An area the tosser has not made yet (its folder's parent is there) is
  // no mistake: it is empty.
  std::filesystem::remove_all(node.dir.Path("netmail"));
  for (const auto& row : table) {
    RunResult run = node.Run(row.args);
    EXPECT_EQ(run.status, row.status) << row.says << run.err;
    EXPECT_NE((run.out + run.err).find(row.says), std::string::npos)
        << row.says << ": " << run.out << run.err;
  }
  // A run says it is empty, and nothing more; the status stands.
  RunResult all = node.Run({});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  EXPECT_NE(all.out.find("  NETMAIL  "), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("  empty\r\n"), std::string::npos) << all.out;
  EXPECT_FALSE(node.dir.Exists("netmail"));
  // --list-areas --json: an object an area.
  RunResult listed = node.Run({"--list-areas", "--json"});
  EXPECT_EQ(listed.status, 0);
  std::istringstream lines(listed.out);
  std::vector<nlohmann::json> areas;
  for (std::string line; std::getline(lines, line);) {
    areas.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0]["name"], "NETMAIL");
  EXPECT_EQ(areas[0]["scan"], true);
  EXPECT_EQ(areas[0]["why"], "not created yet");
  EXPECT_EQ(areas[1]["base"], "msg");
  EXPECT_EQ(areas[1]["scan"], true);
  EXPECT_TRUE(areas[1]["why"].is_null());
  // --show-log FOLDER reads that folder's log.
  ASSERT_EQ(node.Run({"-q", "--area=RU.TEST"}).status, 0);
  RunOptions show;
  show.dir = node.dir.path();
  show.args = {"--show-log", node.dir.Path("ru.test")};
  RunResult shown = RunProgram(show);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Bob "), std::string::npos) << shown.out;
}

// The senders of the JSON lines of `out`, in order.
std::vector<std::string> JsonSenders(const std::string& out) {
  std::vector<std::string> senders;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    senders.push_back(nlohmann::json::parse(line)["from"]);
  }
  return senders;
}

// The help's two hourly lines and a script's --json --new, run one after
// another hour after hour: each gets every new message once, and only the
// report's writes the log.
TEST(CronEndToEnd, EachReaderGetsEveryNewMessageOnce) {
  Node node;
  const std::vector<std::string> hourly = {"-q", "--new"};
  const std::vector<std::string> to_me = {"-q", "--new", "--to-me"};
  const std::vector<std::string> script = {"--json", "--new"};
  const std::vector<std::string> named = {"--json", "--new=weekly"};
  std::vector<std::string> shown_hourly, shown_to_me, scripted, weekly;
  auto senders_on_screen = [](const std::string& out,
                              std::vector<std::string>& into) {
    for (const char* sender :
         {"Ann ", "Bob ", "Cid ", "Eve ", "Fay ", "Gus "}) {
      for (size_t n = Count(out, std::string("\r\n") + sender); n > 0; --n) {
        into.emplace_back(sender, 3);
      }
    }
  };
  const char* arrivals[] = {nullptr, "Eve", "Fay", "Gus"};
  int number = 3;
  for (const char* arrival : arrivals) {
    if (arrival) {
      // Every other one is to the sysop.
      node.Add("ru.test", number, arrival, number % 2 ? "Jan Visser" : "All",
               std::string("Hour ") + arrival);
      ++number;
    }
    for (const auto* args : {&hourly, &to_me, &script, &named}) {
      RunResult run = node.Run(*args);
      ASSERT_EQ(run.status, 0) << run.err;
      if (args == &hourly) senders_on_screen(run.out, shown_hourly);
      if (args == &to_me) senders_on_screen(run.out, shown_to_me);
      if (args == &script) {
        for (const std::string& s : JsonSenders(run.out)) scripted.push_back(s);
      }
      if (args == &named) {
        for (const std::string& s : JsonSenders(run.out)) weekly.push_back(s);
      }
    }
  }
  std::sort(shown_hourly.begin(), shown_hourly.end());
  std::sort(scripted.begin(), scripted.end());
  std::sort(weekly.begin(), weekly.end());
  std::sort(shown_to_me.begin(), shown_to_me.end());
  const std::vector<std::string> all = {"Ann", "Bob", "Cid",
                                        "Eve", "Fay", "Gus"};
  EXPECT_EQ(shown_hourly, all);
  EXPECT_EQ(scripted, all);
  EXPECT_EQ(weekly, all);
  EXPECT_EQ(shown_to_me, (std::vector<std::string>{"Bob", "Eve", "Gus"}));
  // The log has each message once, from the report alone.
  const std::string log = node.dir.Read(node.dir.Own("RU.TEST"));
  for (const char* sender : {"Ann ", "Bob ", "Eve ", "Fay ", "Gus "}) {
    EXPECT_EQ(Count(log, std::string("\r\n") + sender), 1u) << sender << log;
  }
  // --reset starts the reader it is given with afresh, and no other.
  RunResult reset = node.Run({"--json", "--new=weekly", "--reset"});
  EXPECT_EQ(JsonSenders(reset.out).size(), 6u) << reset.out;
  EXPECT_EQ(node.Run(script).out, "");
}

// A query changes nothing in the areas: without --new it writes nothing
// at all, with it its own state alone.
TEST(CronEndToEnd, QueriesChangeNothingInTheArea) {
  Node node;
  ASSERT_EQ(node.Run({"-q", "--new"}).status, 0);
  const std::map<std::string, std::string> before = node.dir.Files();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--json"},
                                             {"--to-me"},
                                             {"-q", "--to-me"},
                                             {"--json", "--to-me"},
                                             {"--json", "-q"}}) {
    RunResult run = node.Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(node.dir.Files(), before) << ::testing::PrintToString(args);
  }
  ASSERT_EQ(node.Run({"--json", "--new"}).status, 0);
  std::map<std::string, std::string> after = node.dir.Files();
  // Its state lies in the state folder, and no lock file stays behind.
  for (const char* tag : {"RU.TEST", kLong.c_str(), "NETMAIL"}) {
    EXPECT_EQ(after.erase(node.dir.Own(tag, "echoseen", "json")), 1u) << tag;
  }
  EXPECT_EQ(after, before);
}

// A fortnight of cron lines leaves the tosser's spool as the tosser left
// it: every reader keeps its log, its state and its lock in the state
// folder, and nothing of msgscan's lies beside a message.
TEST(CronEndToEnd, CronRunsLeaveTheSpoolAsTheTosserLeftIt) {
  Node node;
  const auto spool = [&] {
    std::map<std::string, std::string> files = node.dir.Files();
    std::erase_if(files, [](const auto& file) {
      return file.first.starts_with(std::string(kStateFolder) + "/");
    });
    return files;
  };
  const std::vector<std::vector<std::string>> lines = {
      {"-q", "--new"},
      {"--json", "--new"},
      {"-q", "--new", "--to-me"},
      {"--stats", "--new"},
      {"--json", "--new=daily"}};
  int number = 3;
  for (int day = 0; day < 3; ++day) {
    node.Add("ru.test", number++, "Day " + std::to_string(day), "All", "News");
    const std::map<std::string, std::string> tossed = spool();
    for (const std::vector<std::string>& args : lines) {
      const RunResult run = node.Run(args);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(spool(), tossed);
    for (const char* area : {"ru.test", "pvt.long", "netmail"}) {
      for (const auto& entry :
           std::filesystem::directory_iterator(node.dir.Path(area))) {
        EXPECT_TRUE(entry.path().extension() == ".msg") << entry.path();
      }
    }
  }
  EXPECT_EQ(Count(node.dir.Read(node.dir.Own("RU.TEST")), "\r\nDay "), 3u);
}

// What an earlier version kept beside an area (the report's log and state,
// a reader's state) is taken over by the first run: nothing is new again,
// the log goes on, and the old files stay where they were.
TEST(CronEndToEnd, FilesBesideAnAreaAreTakenOver) {
  Node node;
  RunOptions beside;
  beside.dir = node.dir.Path("ru.test");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-q", "--new"},
                                             {"--json", "--new"}}) {
    beside.args = args;
    ASSERT_EQ(RunProgram(beside).status, 0);
  }
  ASSERT_TRUE(node.dir.Exists("ru.test/echoseen.json"));
  const std::string old_log = node.dir.Read("ru.test/echolog");
  RunResult report = node.Run({"-q", "--new", "--area=RU.TEST"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(node.Run({"--json", "--new", "--area=RU.TEST"}).out, "");
  EXPECT_EQ(node.dir.Read(node.dir.Own("RU.TEST")), old_log);
  EXPECT_EQ(node.dir.Read("ru.test/echolog"), old_log);
  RunOptions show;
  show.dir = node.dir.path();
  show.args = {"--show-log", "ru.test"};
  node.Add("ru.test", 3, "Later", "All", "After");
  ASSERT_EQ(node.Run({"-q", "--new", "--area=RU.TEST"}).status, 0);
  const RunResult shown = RunProgram(show);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(Count(shown.out, "\nAnn "), 1u) << shown.out;
  EXPECT_EQ(Count(shown.out, "\nLater "), 1u) << shown.out;
  EXPECT_EQ(node.dir.Read("ru.test/echolog"), old_log);
}

// A query waits for no report: a report run holding the folder leaves a
// JSON run free, and a reader waits only for another run of itself. A
// report run waits for another a bounded time, and says so when it gives
// up.
TEST(CronEndToEnd, AQueryTakesNoLockAReportHolds) {
  Node node;
  // The report's lock is its folder in the state folder, made by its first
  // run.
  ASSERT_EQ(node.Run({"-q", "--area=RU.TEST"}).status, 0);
  const int folder = ::open(node.dir.Path(node.dir.Own("RU.TEST", "")).c_str(),
                            O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  RunResult report = node.Run({"-q", "--new", "--area=RU.TEST"}, "1");
  EXPECT_EQ(report.status, 70) << report.err;
  EXPECT_EQ(report.err,
            "msgscan: RU.TEST: another run has it; waited 1 s for it to end\n"
            "msgscan: RU.TEST: another run is scanning this folder\n");
  // One that is let go while the run waits is taken.
  std::thread release([folder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::flock(folder, LOCK_UN);
  });
  report = node.Run({"-q", "--new", "--area=RU.TEST"}, "10");
  release.join();
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err, "");
  EXPECT_NE(report.out.find("Bob "), std::string::npos);
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  RunResult query = node.Run({"--json", "--new", "--area=RU.TEST"});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(JsonSenders(query.out).size(), 2u) << query.out;
  ::close(folder);

  const int own =
      ::open(node.dir.Path(node.dir.Own("RU.TEST", "", "json")).c_str(),
             O_RDONLY | O_DIRECTORY);
  ASSERT_GE(own, 0);
  ASSERT_EQ(::flock(own, LOCK_EX | LOCK_NB), 0);
  RunResult again = node.Run({"--json", "--new", "--area=RU.TEST"}, "0");
  EXPECT_EQ(again.status, 70);
  EXPECT_NE(again.err.find("another run of this reader"), std::string::npos)
      << again.err;
  EXPECT_EQ(node.Run({"-q", "--new", "--area=RU.TEST"}).status, 0);
  ::close(own);
}

// A report piped into a pager that is left open keeps no later run out: the
// area's lines go into the pipe once its files are closed and its lock let
// go, and the next run takes the area at once.
TEST(CronEndToEnd, APagerLeftOpenKeepsNoRunOut) {
  TempDir dir;
  ::mkdir(dir.Path("area").c_str(), 0755);
  // More lines than a pipe holds.
  for (int i = 1; i <= 1500; ++i) {
    dir.Write("area/" + std::to_string(i) + ".msg",
              Message("Sender " + std::to_string(i), "All", "Subject"));
  }
  const std::string fifo = dir.Path("pager");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int pager = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(pager, 0);
  RunOptions piped;
  piped.dir = dir.path();
  piped.args = {"area"};
  piped.stdout_path = fifo;
  RunResult first;
  std::thread run([&] { first = RunProgram(piped); });
  // The pager reads nothing. Once the first run's lines come, it waits on
  // the pipe, which they fill, and its area's lock is let go.
  pollfd ready{pager, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 20000), 1);
  RunOptions next;
  next.dir = dir.path();
  next.args = {"-q", "area"};
  next.env = {{"MSGSCAN_LOCK_WAIT", "0"}};
  RunResult second;
  for (int attempt = 0; attempt < 200; ++attempt) {
    second = RunProgram(next);
    if (second.status != 70) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(second.status, 0) << second.err;
  // The pager reads on: the first run ends whole.
  ::fcntl(pager, F_SETFL, 0);
  std::string shown;
  char buffer[65536];
  for (ssize_t n; (n = ::read(pager, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<size_t>(n));
  }
  run.join();
  ::close(pager);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Count(shown, "Sender "), 1500u);
  EXPECT_EQ(Count(dir.Read(dir.Own("area")), "Sender "), 3000u);
}

}  // namespace
}  // namespace msgscan::testing
