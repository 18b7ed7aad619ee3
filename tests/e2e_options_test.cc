// End-to-end: the command line. Options and bad arguments touch no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

// Runs the built program in temporary directories and compares its exit status, output and error
// text with what is expected. The first test drives a table of argument lists, and the other two
// look closer at the help's cron line and at reading a log back. The usage text below is shared by
// the table's rows: --help must print it first on standard output, while most rows of status 2
// expect it on standard error after a one-line reason. A change to the program's usage text must
// therefore be made here too, to the byte.
const std::string kUsage =
    "usage: msgscan [-q] [--json] [--new[=NAME] [--reset]] [--to-me] "
    "[FOLDER]...\n"
    "       msgscan [-q] [--json] [--new[=NAME] [--reset]] [--to-me]\n"
    "               --areas[=CONFIG] [--area=GLOB]...\n"
    "       msgscan --stats [--json] [--new[=NAME]] [--top=N] [--days=N]\n"
    "               [--since=DATE] [--until=DATE] [--html=FILE]\n"
    "               [FOLDER... | --areas[=CONFIG] [--area=GLOB]...]\n"
    "       msgscan --list-areas [--json] [--areas=CONFIG] [--area=GLOB]...\n"
    "       msgscan [-q] [--json] [--outbound[=DIR]] [--inbound[=DIR]] "
    "[--older=AGE]\n"
    "       msgscan --help | --version | --show-log [FILE | FOLDER]\n";

// Order matters in some rows: a word after --areas earns the hint to write --areas=1.msg, while a
// word before it does not. --show-log with --json is refused either way round.
TEST(OptionsEndToEnd, OptionsAndBadArgumentsTouchNothing) {
  const struct {
    std::vector<std::string> args;
    int status;
    // Only the beginning of standard output, so the version row holds for any 0.x; the error text
    // is compared whole.
    std::string out_starts;
    std::string err;
  } table[] = {
      {{"--help"}, 0, kUsage + "\nReport on", ""},
      {{"--version"}, 0, "msgscan 0.", ""},
      {{"/some/folder"},
       76,
       "==> /some/folder <==\r\n 76  Path not found after  1 \r\n",
       "msgscan: /some/folder: No such file or directory\n"},
      {{"-x"}, 2, "", "msgscan: unknown option -x\n" + kUsage},
      {{"--help", "extra"},
       2,
       "",
       "msgscan: --help takes nothing more\n" + kUsage},
      {{"--show-log"}, 76, "", "msgscan: echolog: No such file or directory\n"},
      {{"--show-log", "1.msg", "extra"},
       2,
       "",
       "msgscan: --show-log takes one FILE at most\n" + kUsage},
      {{"--areas", "1.msg"},
       2,
       "",
       "msgscan: --areas and FOLDERs do not go together (for a config, "
       "write --areas=1.msg)\n" +
           kUsage},
      {{"one", "--areas"},
       2,
       "",
       "msgscan: --areas and FOLDERs do not go together\n" + kUsage},
      {{"--reset"}, 2, "", "msgscan: --reset goes with --new\n" + kUsage},
      {{"--show-log", "--json"},
       2,
       "",
       "msgscan: --show-log goes with no other option\n" + kUsage},
      {{"--json", "--show-log"},
       2,
       "",
       "msgscan: --show-log goes with no other option\n" + kUsage},
      {{"--to-me"},
       2,
       "",
       "msgscan: --to-me needs the sysop's names: MSGSCAN_NAMES, or a Sysop "
       "line in the config that --areas reads\n"},
  };
  for (const auto& row : table) {
    // A new directory for each row, so that one row's leftovers cannot show up in the next row's
    // listing.
    TempDir dir;
    dir.Write("1.msg", "not really a message");
    RunOptions options;
    options.dir = dir.path();
    options.args = row.args;
    RunResult run = RunProgram(options);
    std::string name = ::testing::PrintToString(row.args);
    EXPECT_EQ(run.status, row.status) << name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.out.rfind(row.out_starts, 0), 0u) << name << run.out;
    // An empty prefix matches any output, so rows of status 2 need this check to prove that
    // nothing was printed.
    if (row.status == 2) {
      EXPECT_EQ(run.out, "") << name;
    }
    EXPECT_EQ(run.err, row.err) << name;
    EXPECT_EQ(dir.List(), std::vector<std::string>({"1.msg"})) << name;
  }
}

// The help's cron lines run under cron as printed: they name the program
// by the full path it was started from.
TEST(OptionsEndToEnd, HelpsCronLinesNameTheProgramsPath) {
  TempDir dir;
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--help"};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0);
  // Canonical, since the expected line holds an absolute path with symbolic links resolved.
  const std::string binary =
      std::filesystem::canonical(MSGSCAN_BINARY).string();
  EXPECT_NE(run.out.find("           LANG=C.UTF-8 " + binary +
                         " -q --new=daily --areas </dev/null\n"),
            std::string::npos)
      << run.out;
  // One screen.
  EXPECT_LE(std::count(run.out.begin(), run.out.end(), '\n'), 40) << run.out;
}

// The log of a run, read back: lines end with a line feed, and nothing in
// the folder changes.
TEST(OptionsEndToEnd, ShowLogPrintsTheLogForReading) {
  TempDir dir;
  const std::string log =
      "From:------------ To:-------------- Date------ Time---- Subject "
      "12-22-26 16:45\r\n\x1a";
  dir.Write("echolog", log);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--show-log"};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0);
  // The title's 64 characters and the stamp's 14 make 78; the CR LF and the closing 0x1A byte
  // after them must come out as one line feed.
  EXPECT_EQ(run.out, log.substr(0, 78) + "\n");
  EXPECT_EQ(run.err, "");
  options.args = {"--show-log", dir.Path("echolog")};
  // Started from another directory, the program can find the log only by the path given.
  options.dir = "/";
  EXPECT_EQ(RunProgram(options).out, log.substr(0, 78) + "\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>({"echolog"}));
  EXPECT_EQ(dir.Read("echolog"), log);
}

}  // namespace
}  // namespace msgscan::testing
