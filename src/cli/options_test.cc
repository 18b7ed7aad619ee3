/*
 * Feeds rows of command-line words to the option parser and checks the request, settings and
 * refusals that come back. Other tests check the program path written into the help's cron lines,
 * and the choice to show a trap report, which is made from a raw argument vector. Each test loops
 * over its own table, and the rows share no state, so one can be added or moved freely.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace msgscan {
namespace {

// An exact name wins over a longer one that begins the same: --area is taken although --areas
// exists, while --are fits both and is refused. After -- even dashed words are folders.
TEST(OptionsTest, CommandLines) {
  using Args = std::vector<std::string>;
  // Rows are filled by position, so a field added or moved here shifts the columns of each row.
  const struct {
    Args args;
    Request request;
    Args folders;
    bool quiet;
    // Set by --areas or --list-areas, also beside --outbound; --outbound without them leaves it
    // false.
    bool node_areas;
    // Holds what follows the = of --areas; a bare --areas leaves it unset, and an empty value is
    // refused.
    std::optional<std::string> config;
    // One entry for each --area, its value joined by = or given as the next word.
    Args globs;
  } table[] = {
      {{}, Request::kRun, {}, false, false, {}, {}},
      {{"-q"}, Request::kRun, {}, true, false, {}, {}},
      {{"--help"}, Request::kHelp, {}, false, false, {}, {}},
      {{"--version"}, Request::kVersion, {}, false, false, {}, {}},
      {{"--show-log"}, Request::kShowLog, {}, false, false, {}, {}},
      {{"--show-log", "a", "b"},
       Request::kUsageError,
       {},
       false,
       false,
       {},
       {}},
      {{"-h"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--help", "--version"}, Request::kUsageError, {}, false, false, {}, {}},
      {{""}, Request::kUsageError, {}, false, false, {}, {}},
      {{"somewhere"}, Request::kAreas, {"somewhere"}, false, false, {}, {}},
      {{"a", "--quiet", "b"}, Request::kAreas, {"a", "b"}, true, false, {}, {}},
      {{"--", "-q", "--areas"},
       Request::kAreas,
       {"-q", "--areas"},
       false,
       false,
       {},
       {}},
      {{"-q", "--areas"}, Request::kAreas, {}, true, true, {}, {}},
      {{"--areas=/etc/fido/config", "--area=RU.*", "--area", "netmail"},
       Request::kAreas,
       {},
       false,
       true,
       "/etc/fido/config",
       {"RU.*", "netmail"}},
      {{"--list-areas", "--area=RU.*"},
       Request::kListAreas,
       {},
       false,
       true,
       {},
       {"RU.*"}},
      {{"--areas", "folder"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--areas="}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--area"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--quit"}, Request::kUsageError, {}, false, false, {}, {}},
      // A long option may be cut short where no other one begins so.
      {{"--qui", "--list"}, Request::kListAreas, {}, true, true, {}, {}},
      {{"--are"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--json=yes"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"-qx"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"-q", "--show-log"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"-", "--", ""}, Request::kUsageError, {}, false, false, {}, {}},
      {{"b", "-q", "--", "-a", "--json"},
       Request::kAreas,
       {"b", "-a", "--json"},
       true,
       false,
       {},
       {}},
      {{"-q", "--outbound", "--older=36h"},
       Request::kInFlight,
       {},
       true,
       false,
       {},
       {}},
      {{"--outbound=/srv/out", "--areas=/etc/fido"},
       Request::kInFlight,
       {},
       false,
       true,
       "/etc/fido",
       {}},
      {{"--outbound", "area"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--outbound", "--new"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--outbound="}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--older=2d"}, Request::kUsageError, {}, false, false, {}, {}},
      {{"--outbound", "--older=2x"},
       Request::kUsageError,
       {},
       false,
       false,
       {},
       {}},
  };
  for (const auto& row : table) {
    CommandLine line = ParseArguments(row.args);
    const std::string name = ::testing::PrintToString(row.args);
    EXPECT_EQ(line.request, row.request) << name;
    // A refused line is judged by having a refusal text, whatever its wording; the other columns
    // of such rows are fillers and are not compared.
    if (row.request == Request::kUsageError) {
      EXPECT_FALSE(line.refusal.empty()) << name;
      continue;
    }
    EXPECT_EQ(line.folders, row.folders) << name;
    EXPECT_EQ(line.run.quiet, row.quiet) << name;
    EXPECT_EQ(line.node_areas, row.node_areas) << name;
    EXPECT_EQ(line.config, row.config) << name;
    EXPECT_EQ(line.globs, row.globs) << name;
  }
}

// Which reader's state a --new run keeps, and which run writes the log:
// only the report does.
TEST(OptionsTest, Readers) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    const char* reader;  // null: refused
    // True just for the bare --new row; the rows with a name, --json or --to-me expect no log.
    bool writes_log;
  } table[] = {
      {{"--new"}, "", true},
      {{"--new", "--to-me"}, "to-me", false},
      {{"--json", "--new"}, "json", false},
      {{"--json", "--to-me", "--new"}, "json-to-me", false},
      {{"--new=weekly", "--json"}, "weekly", false},
      {{"--new=Week_2-b", "--reset"}, "Week_2-b", false},
      {{"--json"}, "json", false},
      {{"--new="}, nullptr, false},
      {{"--new=../x"}, nullptr, false},
      {{"--new=a.b"}, nullptr, false},
      {{"--new=" + std::string(33, 'a')}, nullptr, false},
      // The built-in readers' names, and the report's temporary state's.
      {{"--new=json"}, nullptr, false},
      {{"--new=to-me"}, nullptr, false},
      {{"--new=json-to-me"}, nullptr, false},
      {{"--new=stats", "--stats"}, nullptr, false},
      {{"--new=new"}, nullptr, false},
      {{"--new=echoseen"}, nullptr, false},
      {{"--new=Json"}, "Json", false},
      {{"--reset"}, nullptr, false},
  };
  for (const auto& row : table) {
    const CommandLine line = ParseArguments(row.args);
    const std::string name = ::testing::PrintToString(row.args);
    if (!row.reader) {
      EXPECT_EQ(line.request, Request::kUsageError) << name;
      continue;
    }
    // Ends the whole test, unlike the other checks, since a refused line has no reader worth
    // comparing; the refusal is printed after the words.
    ASSERT_EQ(line.request, Request::kRun) << name << line.refusal;
    EXPECT_EQ(line.run.ReaderName(), row.reader) << name;
    EXPECT_EQ(line.run.WritesLog(), row.writes_log) << name;
  }
}

// The help's cron lines name the program as a shell under cron runs it: by
// its full path, quoted where a shell would split or expand it.
TEST(OptionsTest, HelpNamesTheProgramForCron) {
  const struct {
    const char* path;
    // Runs from the LANG setting to the space after -q, so a path left unquoted or cut short does
    // not match. In the last row the quoting is closed, an escaped quote added and the quoting
    // reopened.
    const char* named;
  } table[] = {
      {"/usr/local/bin/msgscan", "LANG=C.UTF-8 /usr/local/bin/msgscan -q "},
      {"/opt/my tools/msgscan", "LANG=C.UTF-8 '/opt/my tools/msgscan' -q "},
      {"/opt/it's/msgscan", "LANG=C.UTF-8 '/opt/it'\\''s/msgscan' -q "},
  };
  for (const auto& row : table) {
    const std::string help = HelpText(row.path);
    EXPECT_EQ(help.find("@PROGRAM@"), std::string::npos);
    size_t lines = 0;
    // Each search starts one character past the last match; from the same position it would find
    // that match again and never end.
    for (size_t at = help.find(row.named); at != std::string::npos;
         at = help.find(row.named, at + 1)) {
      ++lines;
    }
    // Exactly three cron lines are expected, so adding or dropping one in the help means changing
    // this count.
    EXPECT_EQ(lines, 3u) << row.path;
  }
}

// Where memory runs out before the words are parsed, the screen shows the
// trap's report unless standard output carries JSON or statistics, or the
// request is no run; an option may be given by a prefix of its name.
TEST(OptionsTest, ShowsTrapReportReadsTheWordsAsTheyStand) {
  const struct {
    std::vector<std::string> words;
    // --js is read as --json, but --jsonx goes beyond the name and --json after -- is no option,
    // so both of those leave the report shown.
    bool shows;
  } table[] = {
      {{}, true},
      {{"-q", "--new", "--areas"}, true},
      {{"--json"}, false},
      {{"--js", "--new"}, false},
      {{"--stats", "--days=7"}, false},
      {{"--show-log=echolog"}, false},
      {{"--list-a"}, false},
      {{"--", "--json"}, true},
      {{"--jsonx"}, true},
  };
  for (const auto& row : table) {
    std::vector<std::string> words = row.words;
    // Has to come before the pointers are taken: an insertion may move the strings and leave the
    // pointers dangling.
    words.insert(words.begin(), "msgscan");
    std::vector<char*> argv;
    // No null pointer ends this vector, so the count passed below is its only bound.
    for (std::string& word : words) argv.push_back(word.data());
    EXPECT_EQ(ShowsTrapReport(static_cast<int>(argv.size()), argv.data()),
              row.shows)
        << ::testing::PrintToString(row.words);
  }
}

}  // namespace
}  // namespace msgscan
