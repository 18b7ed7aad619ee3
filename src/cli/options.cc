// Without arguments the program does what it always did: the run in the
// current folder. Everything else is an addition behind an option or a
// folder named.
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "node/outbound.h"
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
       msgscan [-q] [--json] [--outbound[=DIR]] [--inbound[=DIR]] [--older=AGE]
       msgscan --help | --version | --show-log [FILE | FOLDER]
)";

constexpr char kHelp[] = R"(
Report on the FidoNet stored messages (*.msg) of the current directory:
gather them into echotxt, show a line for each (sender, addressee, date and
time, subject) and append it to echolog under a dated header.
  --help, --version   show this help, or the version, and exit
  --show-log [FILE]   print a log to read (FOLDER's or a base's too)
Additions beyond the run here (logs, states: ~/.local/state/msgscan):
  FOLDER...           each folder, JAM or Squish base, or packet (*.pkt)
  --areas[=CONFIG]    every area of the node's fidoconfig
  --area=GLOB         only the areas GLOB matches ('!GLOB': all but)
  --list-areas        list the areas and why, scan nothing
  -q, --quiet         show only the areas with news or a failure
  --json              one JSON object per message, no log
  --new[=NAME]        only what is new to this reader (--reset: all)
  --to-me             only the messages to the sysop (MSGSCAN_NAMES)
  --stats             statistics in place of the report: --top=N,
                      --days=N, --since=DATE, --until=DATE, --html=FILE
  --outbound[=DIR]    what waits for each link, how long; --inbound[=DIR]:
                      what lies untossed; --messages: the mail's lines

From cron (it mails what a line prints), hourly, the new messages:
           LANG=C.UTF-8 @PROGRAM@ -q --new --areas </dev/null
  daily, the day's digest of them:
           LANG=C.UTF-8 @PROGRAM@ -q --new=daily --areas </dev/null
  new mail to me:
           LANG=C.UTF-8 @PROGRAM@ -q --new --to-me --areas </dev/null
  weekly, the statistics of the echo areas, to post:
           LANG=C.UTF-8 @PROGRAM@ --stats --days=7 --areas </dev/null
  mail that has waited in the outbound or the inbound for over 36 hours:
           @PROGRAM@ -q --outbound --inbound --older=36h </dev/null
Exit status: 0, 2 for a bad argument, else the failure's code; see msgscan(1).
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
  kOutboundCode,
  kInboundCode,
  kOlderCode,
  kMessagesCode,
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
    {"outbound", optional_argument, nullptr, kOutboundCode},
    {"inbound", optional_argument, nullptr, kInboundCode},
    {"messages", no_argument, nullptr, kMessagesCode},
    {"older", required_argument, nullptr, kOlderCode},
    {nullptr, 0, nullptr, 0},
};

// "-" first: folders come back in their places, so that a FOLDER right
// after a bare --areas is seen for what it likely meant; ":" next: a
// missing value is told from an unknown option.
constexpr char kShortOptions[] = "-:q";

// Builds a fresh CommandLine instead of marking the one being parsed, so a refusal carries none of
// the options read before it, only the defaults and the reason.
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
  if ((line.older || line.messages) && !line.outbound && !line.inbound) {
    return Refused(std::string(line.older ? "--older" : "--messages") +
                   " goes with --outbound or --inbound");
  }
  if (line.outbound || line.inbound) {
    const RunOptions& run = line.run;
    if (!line.folders.empty() || !line.globs.empty() || list || run.new_only ||
        run.to_me || run.stats) {
      return Refused(
          "--outbound and --inbound go only with each other, -q, --json, "
          "--older, --messages and --areas=CONFIG");
    }
    line.request = Request::kInFlight;
    return line;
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
// without a word, "new", which names the report state's temporary file, and
// the names of an area's own files, beside which each reader's folder lies.
constexpr std::string_view kReservedReaderNames[] = {
    "json", "to-me",   "json-to-me", "stats",
    "new",  "echolog", "echoseen",   "echotxt"};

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
      case kOutboundCode:
      case kInboundCode:
      case kOlderCode:
      case kMessagesCode:
        return TakeOutbound(code, value);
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

  // --outbound[=DIR], --inbound[=DIR] and --older=DURATION.
  std::optional<CommandLine> TakeOutbound(int code, const char* value) {
    if (code == kMessagesCode) {
      line_.messages = true;
      return std::nullopt;
    }
    if (code == kOlderCode) {
      line_.older = ParseDuration(value ? value : "");
      if (!line_.older)
        return Refused("--older= takes a duration, as 36h or 2d");
      return std::nullopt;
    }
    const bool in = code == kInboundCode;
    (in ? line_.inbound : line_.outbound) = true;
    if (value && *value == '\0') {
      return Refused(LongName(code) + "= needs a DIR");
    }
    if (value) (in ? line_.inbound_dir : line_.outbound_dir) = value;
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
                     "stats are the built-in readers', new, echolog, "
                     "echoseen and echotxt name the program's own files); "
                     "choose another");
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

// The macro is joined to a std::string, so the build has to define it as a quoted string.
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

bool ShowsTrapReport(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--") break;
    const std::string_view name = arg.substr(0, arg.find('='));
    for (std::string_view quiet :
         {"--json", "--stats", "--show-log", "--list-areas", "--help",
          "--version", "--outbound", "--inbound", "--messages"}) {
      if (name.size() > 2 && quiet.starts_with(name)) return false;
    }
  }
  return true;
}

}  // namespace msgscan
