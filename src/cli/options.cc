// Without arguments the program does what it always did: the run in the
// current folder. Everything else is an addition behind an option or a
// folder named.
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "stats/node_stats.h"
#include "text/ascii.h"

namespace msgscan {

#ifndef MSGSCAN_VERSION
#error "MSGSCAN_VERSION is set by the build"
#endif

namespace {

constexpr char kUsage[] =
    R"(usage: msgscan [-q] [--json] [--new[=NAME] [--reset]] [--to-me] [FOLDER]...
       msgscan [-q] [--json] [--new[=NAME] [--reset]] [--to-me]
               --areas[=CONFIG] [--area=GLOB]...
       msgscan --stats [--json] [--new[=NAME]] [--top=N] [--days=N]
               [--since=DATE] [--until=DATE] [--html=FILE]
               [FOLDER... | --areas[=CONFIG] [--area=GLOB]...]
       msgscan --list-areas [--json] [--areas=CONFIG] [--area=GLOB]...
       msgscan --help | --version | --show-log [FILE | FOLDER]
)";

constexpr char kHelp[] = R"(
Report on the FidoNet stored messages (*.msg) of the current directory.

msgscan gathers the message files into the stream file echotxt, then
writes one line per message (sender, addressee, date and time,
subject) to the screen and appends it to the report log echolog,
under a header line with the date and time of the run.

  --help             show this help and exit
  --version          show the version and exit
  --show-log [FILE]  print the log FILE (or FOLDER's echolog, or a
                     base PATH's PATH.echolog; that of the current
                     directory by default) for
                     reading, each line in its own character set,
                     and exit

Additions beyond the run in the current folder:
  FOLDER...          run in each FOLDER as one area, in order, each
                     under a title line, then a summary; its
                     messages are read in place (no echotxt is made
                     in it); a FOLDER that names a JAM or Squish
                     base (PATH.jhr or PATH.sqd exists) is that
                     base, its log PATH.echolog and its state
                     PATH.echoseen
  --areas[=CONFIG]   run in every *.msg, JAM and Squish area of the
                     node's fidoconfig (CONFIG, else $FIDOCONFIG,
                     else /etc/fido/config or
                     /usr/local/etc/fido/config)
  --area=GLOB        only the areas whose names match GLOB (a shell
                     pattern, any case); may be given again;
                     --area='!GLOB' leaves those it matches out
  --list-areas       print the areas that would be scanned, those
                     skipped and those whose folder is missing,
                     and why, and scan nothing (with --json, a
                     JSON object each)
  -q, --quiet        leave the gathering's copy lines off the screen,
                     and an area with nothing to show (under --new
                     nothing new) off it altogether; the summary
                     lists only the areas with news or a failure
  --json             write one JSON object per message to standard
                     output and nothing else (errors go to standard
                     error; there is no key wait); the messages are
                     read in place and no log is written
  --new[=NAME]       show and log only the messages that are new
                     since the last --new run in the folder, known
                     by their content, whatever their file names;
                     the report's state is kept in echoseen, that of
                     --json, --to-me or NAME in its own
                     (echoseen.json, echoseen.to-me, echoseen.NAME,
                     which writes no log either), so each reader
                     gets every new message once
  --reset            with --new: forget that reader's state, so that
                     every message is new to it once more
  --to-me            show only the messages to the sysop's names
                     (MSGSCAN_NAMES, else the config's Sysop line);
                     read in place, no log is written
  --stats            in place of the report, the statistics of each
                     area and of all (senders, original content,
                     quoters, receivers, subjects, nets, software,
                     weekdays and hours), read in place, to post into
                     an area (with --json, a JSON object each); with
                     FOLDERs or --areas like a report
  --top=N            the rows of each toplist (10)
  --days=N           only the last N days before today
  --since=DATE, --until=DATE
                     only from or up to the day DATE (2026-12-22)
  --html=FILE        and a page of the statistics, with charts, in FILE

Each message is shown in its own charset: the one its CHRS kludge
names, else UTF-8 when it is, else the one MSGSCAN_CHARSET names
(such as MSGSCAN_CHARSET=CP866), else a guess from its own bytes
(CP866, CP1251, KOI8-R, ISO-8859-5, CP437, CP850, CP1252...), else
code page 437. The log keeps the bytes.

From cron (the locale decides the charset of what is mailed; the program
by its full path, since cron's PATH may not lead to it):
  daily:   LANG=C.UTF-8 @PROGRAM@ -q --areas </dev/null
  hourly:  LANG=C.UTF-8 @PROGRAM@ -q --new --areas </dev/null
  new mail to me:
           LANG=C.UTF-8 @PROGRAM@ -q --new --to-me --areas </dev/null
  weekly statistics:
           LANG=C.UTF-8 @PROGRAM@ --stats --days=7 --areas </dev/null

Exit status: 0 on success, 2 for a bad argument, otherwise the error
code of the (first) failure (see msgscan(1)).
)";

// The long options' codes, past every character a short option could be.
enum Code : int {
  kFolder = 1,  // a non-option argument, in its place
  kMissingValue = ':',
  kQuiet = 'q',
  kHelpCode = 256,
  kVersionCode,
  kShowLogCode,
  kJsonCode,
  kNewCode,
  kResetCode,
  kToMeCode,
  kAreasCode,
  kAreaCode,
  kListAreasCode,
  kStatsCode,
  kTopCode,
  kDaysCode,
  kSinceCode,
  kUntilCode,
  kHtmlCode,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelpCode},
    {"version", no_argument, nullptr, kVersionCode},
    {"show-log", no_argument, nullptr, kShowLogCode},
    {"quiet", no_argument, nullptr, kQuiet},
    {"json", no_argument, nullptr, kJsonCode},
    {"new", optional_argument, nullptr, kNewCode},
    {"reset", no_argument, nullptr, kResetCode},
    {"to-me", no_argument, nullptr, kToMeCode},
    {"areas", optional_argument, nullptr, kAreasCode},
    {"area", required_argument, nullptr, kAreaCode},
    {"list-areas", no_argument, nullptr, kListAreasCode},
    {"stats", no_argument, nullptr, kStatsCode},
    {"top", required_argument, nullptr, kTopCode},
    {"days", required_argument, nullptr, kDaysCode},
    {"since", required_argument, nullptr, kSinceCode},
    {"until", required_argument, nullptr, kUntilCode},
    {"html", required_argument, nullptr, kHtmlCode},
    {nullptr, 0, nullptr, 0},
};

// "-" first: folders come back in their places, so that a FOLDER right
// after a bare --areas is seen for what it likely meant; ":" next: a
// missing value is told from an unknown option.
constexpr char kShortOptions[] = "-:q";

CommandLine Refused(std::string why) {
  CommandLine line;
  line.request = Request::kUsageError;
  line.refusal = std::move(why);
  return line;
}

std::string LongName(int code) {
  for (const option& known : kLongOptions) {
    if (known.name && known.val == code) return std::string("--") + known.name;
  }
  return std::string("-") + static_cast<char>(code);
}

// --show-log is a command of its own: first, with one FILE at most after it.
CommandLine ShowLogLine(const std::vector<std::string>& args) {
  if (args[0] != "--show-log") {
    return Refused("--show-log goes with no other option");
  }
  if (args.size() > 2) return Refused("--show-log takes one FILE at most");
  if (args.size() == 2 && args[1].starts_with("-") && args[1] != "-") {
    return Refused("--show-log goes with no other option");
  }
  CommandLine line;
  line.request = Request::kShowLog;
  if (args.size() == 2) line.log = args[1];
  return line;
}

// The checks that need the whole command line.
CommandLine Completed(CommandLine line, bool list,
                      const std::optional<std::string>& spaced_config) {
  if (line.node_areas && !line.folders.empty()) {
    if (spaced_config) {
      return Refused(
          "--areas and FOLDERs do not go together (for a config, write "
          "--areas=" +
          *spaced_config + ")");
    }
    return Refused("--areas and FOLDERs do not go together");
  }
  if (line.run.reset && !line.run.new_only) {
    return Refused("--reset goes with --new");
  }
  if (list) {
    line.request = Request::kListAreas;
  } else if (line.node_areas || !line.folders.empty()) {
    line.request = Request::kAreas;
  }
  return line;
}

}  // namespace

namespace {

// The options that only switch on a part of every area's run.
struct RunSwitch {
  int code;
  bool RunOptions::*flag;
};
constexpr RunSwitch kRunSwitches[] = {
    {kQuiet, &RunOptions::quiet},     {kJsonCode, &RunOptions::json},
    {kResetCode, &RunOptions::reset}, {kToMeCode, &RunOptions::to_me},
    {kStatsCode, &RunOptions::stats},
};

// The longest NAME of --new=NAME: its state's names stay short.
constexpr size_t kLongestReaderName = 32;

// A reader's NAME goes into its state's file names as it stands.
bool IsReaderName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestReaderName &&
         name.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst"
             "uvwxyz0123456789-_") == std::string_view::npos;
}

// The names of the built-in readers' states, which --new=NAME would share
// without a word, and "new", which names the report state's temporary file.
constexpr std::string_view kReservedReaderNames[] = {"json", "to-me",
                                                     "json-to-me", "stats",
                                                     "new"};

bool IsReservedReaderName(std::string_view name) {
  return std::find(std::begin(kReservedReaderNames),
                   std::end(kReservedReaderNames),
                   name) != std::end(kReservedReaderNames);
}

// One command line being read, an option at a time.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  // Takes what getopt_long gave for the argument at `at` (`value` is its
  // optarg); a finished command line when it ends the reading.
  std::optional<CommandLine> Take(int code, int at, const char* value,
                                  const char* arg) {
    for (const RunSwitch& option : kRunSwitches) {
      if (option.code == code) {
        line_.run.*option.flag = true;
        return std::nullopt;
      }
    }
    switch (code) {
      case kFolder:
        return TakeFolder(at, value ? value : "");
      case kNewCode:
        return TakeNew(value);
      case kHelpCode:
      case kVersionCode:
        if (args_.size() > 1) {
          return Refused(LongName(code) + " takes nothing more");
        }
        line_.request = code == kHelpCode ? Request::kHelp : Request::kVersion;
        return line_;
      case kShowLogCode:
        return ShowLogLine(args_);
      case kAreasCode:
        line_.node_areas = true;
        if (!value) {
          bare_areas_at_ = at;
        } else if (*value == '\0') {
          return Refused("--areas= needs a CONFIG");
        } else {
          line_.config = value;
        }
        return std::nullopt;
      case kAreaCode:
        line_.node_areas = true;
        line_.globs.emplace_back(value ? value : "");
        return std::nullopt;
      case kListAreasCode:
        line_.node_areas = true;
        list_ = true;
        return std::nullopt;
      case kTopCode:
      case kDaysCode:
      case kSinceCode:
      case kUntilCode:
      case kHtmlCode:
        return TakeStatsValue(code, value ? value : "");
      case kMissingValue:
        return Refused(LongName(optopt) + " needs a value");
      default:
        return Unknown(arg);
    }
  }

  std::optional<CommandLine> TakeFolder(int at, const char* folder) {
    if (*folder == '\0') return Refused("an empty FOLDER");
    if (at == bare_areas_at_ + 1) spaced_config_ = folder;
    line_.folders.emplace_back(folder);
    return std::nullopt;
  }

  // --new[=NAME].
  std::optional<CommandLine> TakeNew(const char* value) {
    line_.run.new_only = true;
    if (value && !IsReaderName(value)) {
      return Refused(
          "--new=NAME takes a NAME of letters, digits, '-' and '_', "
          "at most " +
          std::to_string(kLongestReaderName) + " of them");
    }
    if (value && IsReservedReaderName(value)) {
      return Refused(std::string("--new=") + value +
                     ": the name is reserved (json, to-me, json-to-me and "
                     "stats are the built-in readers', new names the "
                     "report's temporary state); choose another");
    }
    if (value) line_.run.reader = value;
    return std::nullopt;
  }

  // The values of the options that go with --stats.
  std::optional<CommandLine> TakeStatsValue(int code, const char* value) {
    stats_only_ = LongName(code);
    if (code == kTopCode || code == kDaysCode) return TakeCount(code, value);
    if (code == kHtmlCode) {
      if (!*value) return Refused("--html= needs a FILE");
      line_.run.html = value;
      return std::nullopt;
    }
    const std::optional<int64_t> day = ParseIsoDay(value);
    if (!day) return Refused(LongName(code) + "= takes a date, as 2026-12-22");
    (code == kSinceCode ? line_.run.since : line_.run.until) = day;
    return std::nullopt;
  }

  // --top=N and --days=N: a whole number from 1 on.
  std::optional<CommandLine> TakeCount(int code, const char* value) {
    const std::optional<int> n = ParseWholeNumber(value, 1, 100000);
    if (!n)
      return Refused(LongName(code) + "= takes a number from 1 to 100000");
    if (code == kTopCode) {
      line_.run.top = static_cast<size_t>(*n);
    } else {
      line_.run.days = *n;
    }
    return std::nullopt;
  }

  CommandLine Finish() {
    const RunOptions& run = line_.run;
    if (!stats_only_.empty() && !run.stats) {
      return Refused(stats_only_ + " goes with --stats");
    }
    if (run.days > 0 && (run.since || run.until)) {
      return Refused("--days and --since or --until do not go together");
    }
    if (run.since && run.until && *run.since > *run.until) {
      return Refused("--since comes after --until");
    }
    if (run.stats && run.to_me) {
      return Refused("--stats and --to-me do not go together");
    }
    return Completed(std::move(line_), list_, spaced_config_);
  }

 private:
  // An option that takes no value but was given one is known by its code;
  // an unknown long one only by the argument itself.
  static CommandLine Unknown(const char* arg) {
    if (optopt >= kHelpCode) {
      return Refused(LongName(optopt) + " takes no value");
    }
    if (optopt != 0) return Refused("unknown option " + LongName(optopt));
    return Refused("unknown option " + std::string(arg ? arg : ""));
  }

  const std::vector<std::string>& args_;
  CommandLine line_;
  bool list_ = false;
  int bare_areas_at_ = -1;  // where a bare --areas stood
  std::string stats_only_;  // the last option given that needs --stats
  std::optional<std::string> spaced_config_;
};

}  // namespace

CommandLine ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) return CommandLine();
  // getopt_long permutes what it is given, so it gets copies.
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {const_cast<char*>("msgscan")};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  Parser parser(args);
  optind = 0;  // a fresh scan, for each command line
  opterr = 0;  // the refusals are ours
  int code = 0;
  while ((code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions,
                             nullptr)) != -1) {
    const int at = optind - 1;  // the argument just taken
    if (std::optional<CommandLine> done =
            parser.Take(code, at, optarg, argv[at])) {
      return *done;
    }
  }
  // What follows "--" is folders, whatever they look like.
  for (int i = optind; i < argc; ++i) {
    if (std::optional<CommandLine> done = parser.TakeFolder(i, argv[i])) {
      return *done;
    }
  }
  return parser.Finish();
}

std::string UsageLine() { return kUsage; }

std::string VersionText() {
  return std::string("msgscan ") + MSGSCAN_VERSION + "\n";
}

std::string HelpText(std::string_view program) {
  // A path a shell would split or expand goes in single quotes.
  std::string named(program);
  if (named.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu"
                              "vwxyz0123456789/._-+") != std::string::npos) {
    named.clear();
    for (char c : program) {
      named += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    named = "'" + named + "'";
  }
  std::string help = std::string(kUsage) + kHelp;
  constexpr std::string_view kPlace = "@PROGRAM@";
  for (size_t at = help.find(kPlace); at != std::string::npos;
       at = help.find(kPlace, at + named.size())) {
    help.replace(at, kPlace.size(), named);
  }
  return help;
}

}  // namespace msgscan
