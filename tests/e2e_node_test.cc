// End-to-end: many areas in one run, from folders named on the command line
// or from the node's fidoconfig.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/squish_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

std::string Message(const std::string& from) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      from, "All", "Subject", "22 Dec 26  10:00:00",
      msgwrite::EchomailText("AREA", "Body of the message", "2:250/1")));
}

// Makes the folder `name` of `dir` with messages from each of `senders`;
// returns the stream they gather into.
std::string MakeArea(const TempDir& dir, const std::string& name,
                     const std::vector<std::string>& senders) {
  ::mkdir(dir.Path(name).c_str(), 0755);
  std::string stream;
  int number = 1;
  for (const std::string& sender : senders) {
    const std::string message = Message(sender);
    dir.Write(name + "/" + std::to_string(number++) + ".msg", message);
    stream += message;
  }
  return stream;
}

// Each folder is its own run under its title, read in place (nothing is
// gathered into the tosser's folder), a missing one is that area's
// failure, and the run goes on; the summary and the status say so.
TEST(NodeEndToEnd, FoldersAreAreasAndOneFailureIsThatAreas) {
  TempDir dir;
  MakeArea(dir, "one", {"Ann", "Bob"});
  MakeArea(dir, "three", {"Cid"});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"one", "two", "three"};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.err, "msgscan: two: No such file or directory\n");
  // Each area's lines under its title, in order.
  const size_t a = run.out.find("==> one <==\r\nFrom:------------");
  const size_t b = run.out.find(
      "==> two <==\r\n 76  Path not found after  1 \r\n==> three <==\r\n");
  const size_t c = run.out.find("\r\nCid ");
  ASSERT_NE(a, std::string::npos) << run.out;
  ASSERT_NE(b, std::string::npos) << run.out;
  ASSERT_NE(c, std::string::npos) << run.out;
  EXPECT_LT(a, run.out.find("\r\nBob ")) << run.out;
  EXPECT_LT(run.out.find("\r\nBob "), b);
  EXPECT_LT(b, c);
  EXPECT_EQ(Count(run.out, "From:------------"), 2u);
  EXPECT_NE(run.out.find("Summary:\r\n"
                         "  area   messages  outcome\r\n"
                         "  one           2  ok\r\n"
                         "  two           0  no such folder\r\n"
                         "  three         1  ok\r\n"
                         "  3 areas, 3 messages, 1 failed\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("copy "), std::string::npos) << run.out;
  EXPECT_FALSE(dir.Exists("one/echotxt"));
  EXPECT_FALSE(dir.Exists("three/echotxt"));
  // The areas' logs are kept out of their folders.
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("one"))), 2);
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("three"))), 1);
  EXPECT_FALSE(dir.Exists("one/echolog"));
  EXPECT_FALSE(dir.Exists("echolog"));
  EXPECT_FALSE(dir.Exists("two"));
  EXPECT_FALSE(dir.Exists(dir.Own("two", "")));
}

// A tosser's high-water mark is not a message, and the summary does not
// count it.
TEST(NodeEndToEnd, HighWaterMarkIsNotCounted) {
  TempDir dir;
  ::mkdir(dir.Path("area").c_str(), 0755);
  dir.Write("area/1.msg", msgwrite::WriteMessage(msgwrite::MakeMessage(
                              "CrashMail II", "All", "HighWater mark",
                              "22 Dec 26  10:00:00", "")));
  dir.Write("area/2.msg", Message("Ann"));
  MakeArea(dir, "other", {"Bob"});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", "area", "other"};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  area          1  ok\r\n"
                         "  other         1  ok\r\n"
                         "  2 areas, 2 messages, 0 failed\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("area"))), 1);
}

// A run over many areas on a terminal ends after a failure without waiting
// for a key: its reports and summary stay on the screen.
TEST(NodeEndToEnd, NoKeyWaitAfterAFailedArea) {
  TempDir dir;
  MakeArea(dir, "one", {"Ann"});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"one", "two"};
  PtySession session(options);
  EXPECT_EQ(session.WaitForEnd(std::chrono::seconds(10)), 76) << session.screen;
  EXPECT_NE(session.screen.find("2 areas, 1 message, 1 failed"),
            std::string::npos)
      << session.screen;
}

// Editors put an Origin line on netmail: in the node's netmail area a
// message is netmail all the same, from and to its header's addresses.
TEST(NodeEndToEnd, NetmailWithAnOriginLineIsNetmail) {
  TempDir dir;
  ::mkdir(dir.Path("net").c_str(), 0755);
  msgwrite::StoredMessage m =
      msgwrite::MakeMessage("Ivan", "Sysop", "Hi", "22 Dec 26  10:00:00",
                            "Hello\r * Origin: Ivan's point (2:5020/1042)\r");
  m.numbers[msgwrite::kOrigNet] = 5020;
  m.numbers[msgwrite::kOrigNode] = 1042;
  m.numbers[msgwrite::kDestNet] = 5020;
  m.numbers[msgwrite::kDestNode] = 1;
  dir.Write("net/1.msg", msgwrite::WriteMessage(m));
  dir.Write("config", "NetmailArea NETMAIL " + dir.Path("net") + "\n");
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--json", "--areas=" + dir.Path("config")};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json line = nlohmann::json::parse(run.out);
  EXPECT_EQ(line["orig"], "5020/1042");
  EXPECT_EQ(line["dest"], "5020/1");
}

// The same folders, one at a time, log the same record lines.
TEST(NodeEndToEnd, EachAreaLogsWhatARunInItsFolderLogs) {
  TempDir dir;
  MakeArea(dir, "one", {"Ann", "Bob"});
  MakeArea(dir, "two", {"Cid"});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", dir.Path("one"), "two"};
  RunResult node = RunProgram(options);
  EXPECT_EQ(node.status, 0) << node.err;
  EXPECT_EQ(node.out.find("copy "), std::string::npos) << node.out;
  for (const char* area : {"one", "two"}) {
    const std::string logged = dir.Read(dir.Own(area));
    RunOptions alone;
    alone.dir = dir.Path(area);
    EXPECT_EQ(RunProgram(alone).status, 0);
    // The run in the folder keeps its log there: the same lines under
    // another header.
    const std::string own = dir.Read(std::string(area) + "/echolog");
    ASSERT_EQ(own.size(), logged.size()) << area;
    EXPECT_EQ(own.substr(80), logged.substr(80)) << area;
  }
}

// The node's config, with an include, variables, a conditional and mixed
// message bases: its *.msg and Squish areas are scanned, in order.
TEST(NodeEndToEnd, TheNodesConfigNamesTheAreas) {
  TempDir dir;
  MakeArea(dir, "net", {"Netmail Sender"});
  MakeArea(dir, "ru.one", {"Ann"});
  msgwrite::BaseMessage in_squish;
  in_squish.from = "Squish Sender";
  in_squish.to = "All";
  in_squish.text = "Hello\r";
  const msgwrite::SquishFiles squish = msgwrite::WriteSquish({in_squish});
  dir.Write("sq.sqd", squish.sqd);
  dir.Write("sq.sqi", squish.sqi);
  dir.Write("config",
            "# the node\nset base=" + dir.path() +
                "\nSysop Jan Visser\n"
                "if [OS]==UNIX\nNetmailArea NETMAIL [base]/net\nendif\n"
                "include areas.cfg\n");
  dir.Write("areas.cfg",
            "EchoAreaDefaults -b msg\n"
            "EchoArea RU.ONE [base]/ru.one -d \"Talk in Russian\"\n"
            "EchoArea RU.SQ [base]/sq -b Squish\n"
            "EchoArea RU.PASS passthrough\n"
            "EchoArea RU.BROKEN\n");
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--list-areas", "--areas=" + dir.Path("config")};
  RunResult list = RunProgram(options);
  // A line the tosser would not take is said, and its status is 2; the good
  // areas are listed, and scanned, all the same.
  EXPECT_EQ(list.status, 2);
  // The reasons stand in a column, or after their paths where a column
  // would not fit 79 columns.
  const auto gap = [&](const std::string& path) {
    const size_t aligned =
        18 + dir.Path("sq").size() + 2 +
        std::string("(a passthrough area: no message base)").size();
    return aligned <= 79 ? std::string(dir.Path("sq").size() > path.size()
                                           ? dir.Path("sq").size() - path.size()
                                           : 0,
                                       ' ')
                         : std::string();
  };
  EXPECT_EQ(list.out, "scan     NETMAIL  " + dir.Path("net") +
                          "\nscan     RU.ONE   " + dir.Path("ru.one") +
                          "\nscan     RU.SQ    " + dir.Path("sq") +
                          gap(dir.Path("sq")) +
                          "  (a Squish message base)\n"
                          "skip     RU.PASS  passthrough" +
                          gap("passthrough") +
                          "  (a passthrough area: no message base)\n");
  EXPECT_EQ(list.err, "msgscan: " + dir.Path("areas.cfg") +
                          ":5: an area line needs a name and a path; "
                          "skipped\n");
  EXPECT_FALSE(dir.Exists("net/echotxt"));

  options.args = {"-q", "--areas"};
  options.env = {{"FIDOCONFIG", dir.Path("config")}};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.out.find("==> NETMAIL (" + dir.Path("net") + ") <=="),
            std::string::npos);
  EXPECT_LT(run.out.find("Netmail Sender"), run.out.find("==> RU.ONE ("));
  // The config names the sysop: the summary counts the mail to him.
  EXPECT_NE(run.out.find("3 areas, 3 messages, 0 to you, 0 failed"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("NETMAIL"))), 1);
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("RU.ONE"))), 1);
  EXPECT_LT(run.out.find("==> RU.ONE ("), run.out.find("Squish Sender"));
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("RU.SQ"))), 1);
  EXPECT_FALSE(dir.Exists("sq.echolog"));
  EXPECT_FALSE(dir.Exists("echotxt"));
  EXPECT_EQ(dir.Read("sq.sqd"), squish.sqd);

  options.args = {"--areas", "--area=ru.o*"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out.find("NETMAIL"), std::string::npos);
  EXPECT_EQ(run.out.find("Summary:"), std::string::npos);  // one area

  // "!GLOB" leaves areas out.
  options.args = {"-q", "--areas", "--area=!RU.*"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("Netmail Sender"), std::string::npos);
  EXPECT_EQ(run.out.find("RU.ONE"), std::string::npos) << run.out;
  options.args = {"-q", "--areas", "--area=RU.*", "--area=!ru.one"};
  run = RunProgram(options);
  EXPECT_EQ(run.out.find("NETMAIL"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("RU.ONE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Squish Sender"), std::string::npos) << run.out;
  // Patterns that together leave out all they take in ask for nothing.
  options.args = {"-q", "--areas", "--area=RU.*", "--area=!RU.*"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("msgscan: --area=RU.* --area=!RU.* leave out every "
                         "area they take in\n"),
            std::string::npos)
      << run.err;

  // A pattern that matches only areas that are not scanned is a mistake
  // that says why they are not, and nothing is scanned.
  options.args = {"--areas", "--area=RU.PA*"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("msgscan: --area=RU.PA* matches only areas that are "
                         "not scanned: RU.PASS (a passthrough area: no "
                         "message base) (see --list-areas)\n"),
            std::string::npos)
      << run.err;

  // A config that cannot be read is the whole run's failure.
  options.env = {{"FIDOCONFIG", dir.Path("no-such-config")}};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "msgscan: " + dir.Path("no-such-config") +
                         ": No such file or directory\n");
}

// --json: standard output is one JSON object per message and nothing else;
// the logs are written as usual, and a failure goes to standard error.
TEST(NodeEndToEnd, JsonLinesOverTwoAreas) {
  TempDir dir;
  MakeArea(dir, "one", {"Ann", "Bob"});
  MakeArea(dir, "two", {"Cid"});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--json", "one", "missing", "two"};
  options.env = {{"MSGSCAN_NAMES", "all"}};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.err, "msgscan: missing: No such file or directory\n");
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(lines, line);) {
    records.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(records.size(), 3u) << run.out;
  const char* senders[] = {"Ann", "Bob", "Cid"};
  const char* folders[] = {"one", "one", "two"};
  const char* files[] = {"1.msg", "2.msg", "1.msg"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]["from"], senders[i]);
    EXPECT_EQ(records[i]["folder"], folders[i]);
    EXPECT_EQ(records[i]["file"], files[i]);
    EXPECT_TRUE(records[i]["area"].is_null());
    EXPECT_EQ(records[i]["to"], "All");
    EXPECT_EQ(records[i]["personal"], true);
    EXPECT_EQ(records[i]["date_iso"], "2026-12-22T10:00:00");
  }
  // A query writes nothing into the areas.
  for (const char* file :
       {"one/echolog", "one/echotxt", "two/echolog", "two/echotxt"}) {
    EXPECT_FALSE(dir.Exists(file)) << file;
  }
}

// Under --json or -q, an interpreter named by COMSPEC says nothing on
// standard output: it carries the JSON lines alone, or no copy lines.
TEST(NodeEndToEnd, ComspecIsQuietUnderJsonAndQuiet) {
  TempDir dir;
  dir.Write("chatty.sh",
            "#!/bin/sh\necho copying things\ncase \"$2\" in rem*) : > "
            "echotxt ;; esac\n");
  ::chmod(dir.Path("chatty.sh").c_str(), 0755);
  for (const char* option : {"--json", "-q", "--"}) {
    RunOptions options;
    options.dir = dir.path();
    options.args = {option};
    options.env = {{"COMSPEC", dir.Path("chatty.sh")}};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << option;
    const bool chatty = std::string(option) == "--";
    EXPECT_EQ(run.out.find("copying things") != std::string::npos, chatty)
        << option << ": " << run.out;
    if (std::string(option) == "--json") {
      EXPECT_EQ(run.out, "");
    }
  }
}

// A node run reads its folders in place: no interpreter named by COMSPEC
// is started in them.
TEST(NodeEndToEnd, ComspecIsNotStartedInTheAreasFolders) {
  TempDir dir;
  MakeArea(dir, "one", {"Ann"});
  MakeArea(dir, "two", {"Bob"});
  dir.Write("where.sh", "#!/bin/sh\npwd >> where.txt\n: > echotxt\n");
  ::chmod(dir.Path("where.sh").c_str(), 0755);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"one", "two"};
  options.env = {{"COMSPEC", dir.Path("where.sh")}};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(dir.Exists("one/where.txt"));
  EXPECT_FALSE(dir.Exists("two/where.txt"));
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("two"))), 1);
}

}  // namespace
}  // namespace msgscan::testing
