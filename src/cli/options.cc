// Without arguments the program does what it always did: the run in the
// current folder. Everything else is an addition behind an option or a
// folder named.
#include "cli/options.h"

#include <optional>
#include <string_view>

namespace msgscan {

#ifndef MSGSCAN_VERSION
#error "MSGSCAN_VERSION is set by the build"
#endif

namespace {

// Builds a fresh CommandLine instead of marking the one being parsed, so a refusal carries none of
// the options read before it, only the defaults and the reason.
CommandLine Refused(std::string why) {
  CommandLine line;
  line.request = Request::kUsageError;
  line.refusal = std::move(why);
  return line;
}

}  // namespace

// A flat table of the options, one branch each: clearer whole than split.
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
CommandLine ParseArguments(const std::vector<std::string>& args) {
  // The defaults stand for the plain run: request stays kRun unless something below changes it, so
  // "-q" or "--json" alone still means the current folder.
  CommandLine line;
  if (args.empty()) return line;
  // Help and version count only as the first argument and must stand alone. After another option,
  // as in "-q --help", they reach the loop and are refused as unknown.
  if (args[0] == "--help" || args[0] == "--version") {
    if (args.size() > 1) return Refused(args[0] + " takes nothing more");
    line.request = args[0] == "--help" ? Request::kHelp : Request::kVersion;
    return line;
  }
  // Settled before the loop, because there the FILE would be taken for a FOLDER.
  if (args[0] == "--show-log") {
    if (args.size() > 2) return Refused("--show-log takes one FILE at most");
    // A second argument such as "-q" is an option mixed in, not a file; a lone "-" passes as a
    // name.
    if (args.size() == 2 && args[1].starts_with("-") && args[1] != "-") {
      return Refused("--show-log goes with no other option");
    }
    line.request = Request::kShowLog;
    if (args.size() == 2) line.log = args[1];
    return line;
  }
  bool list = false;
  // Set by "--": the arguments after it are FOLDERs whatever they begin with, so "-- -q" names a
  // folder called "-q".
  bool options_end = false;
  // A FOLDER right after a bare --areas: its CONFIG, written with a space.
  std::optional<std::string> spaced_config;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string_view view(arg);
    // A lone "-" counts as a FOLDER. An empty argument comes here too and is refused, even after
    // "--".
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      if (arg.empty()) return Refused("an empty FOLDER");
      // Remembered only for the wording of the refusal after the loop; the argument still counts
      // as a FOLDER. Once "--" has been seen, "--areas" may itself be a folder's name, so no hint
      // is kept.
      if (i > 0 && args[i - 1] == "--areas" && !options_end) {
        spaced_config = arg;
      }
      line.folders.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "-q" || arg == "--quiet") {
      line.run.quiet = true;
    } else if (arg == "--json") {
      line.run.json = true;
    } else if (arg == "--new") {
      line.run.new_only = true;
    } else if (arg == "--reset") {
      line.run.reset = true;
    } else if (arg == "--to-me") {
      line.run.to_me = true;
    } else if (arg == "--show-log") {
      return Refused("--show-log goes with no other option");
    } else if (arg == "--areas") {
      // Leaves config alone: a bare --areas names none, and one that follows --areas=CONFIG keeps
      // that CONFIG.
      line.node_areas = true;
    } else if (view.starts_with("--areas=")) {
      line.node_areas = true;
      // The 8 skips "--areas=". Given twice, the last CONFIG holds, whereas each --area adds one
      // more glob.
      line.config = arg.substr(8);
      if (line.config->empty()) return Refused("--areas= needs a CONFIG");
    } else if (view.starts_with("--area=")) {
      // Choosing areas by name implies the node's areas, so --area works without --areas and, like
      // it, cannot be joined with FOLDERs.
      line.node_areas = true;
      line.globs.push_back(arg.substr(7));
    } else if (arg == "--area" && i + 1 < args.size()) {
      // The next argument is the GLOB whatever it looks like, so "--area -q" takes "-q" as the
      // pattern; the ++i keeps the loop from reading it again. As the last argument, --area has no
      // GLOB and falls through to the unknown option.
      line.node_areas = true;
      line.globs.push_back(args[++i]);
    } else if (arg == "--list-areas") {
      line.node_areas = true;
      list = true;
    } else {
      return Refused("unknown option " + arg);
    }
  }
  // Tested after the loop because order does not matter: "folder --areas" is refused just as
  // "--areas folder" is. Only when the folder directly follows a bare --areas does the refusal add
  // a hint: "--areas my.cfg" is told to write --areas=my.cfg.
  if (line.node_areas && !line.folders.empty()) {
    if (spaced_config) {
      return Refused(
          "--areas and FOLDERs do not go together (for a config, "
          "write --areas=" +
          *spaced_config + ")");
    }
    return Refused("--areas and FOLDERs do not go together");
  }
  // Also left until after the loop, so that --reset may come before --new.
  if (line.run.reset && !line.run.new_only)
    return Refused("--reset goes with --new");
  // The listing is asked about first, because --list-areas sets node_areas too and would otherwise
  // become kAreas.
  if (list) {
    line.request = Request::kListAreas;
  } else if (line.node_areas || !line.folders.empty()) {
    line.request = Request::kAreas;
  }
  return line;
}

// HelpText opens with this text, so the synopsis is kept in one place; the closing newline lets
// more text follow directly.
std::string UsageLine() {
  return "usage: msgscan [-q] [--json] [--new [--reset]] [--to-me] "
         "[FOLDER]...\n"
         "       msgscan [-q] [--json] [--new [--reset]] [--to-me]\n"
         "               --areas[=CONFIG] [--area=GLOB]...\n"
         "       msgscan --list-areas [--json] [--areas=CONFIG] "
         "[--area=GLOB]...\n"
         "       msgscan --help | --version | --show-log [FILE | FOLDER]\n";
}

// The macro is joined to a std::string, so the build has to define it as a quoted string.
std::string VersionText() {
  return std::string("msgscan ") + MSGSCAN_VERSION + "\n";
}

// One text, as it reads.
// NOLINTNEXTLINE(readability-function-size)
std::string HelpText() {
  // Only care ties this text to the parser: a new option needs its branch in ParseArguments, a
  // place in UsageLine and its lines here. The status 2 named near the end is kUsageStatus written
  // out, so the two must change together.
  return UsageLine() +
         "\n"
         "Report on the FidoNet stored messages (*.msg) of the current "
         "directory.\n"
         "\n"
         "msgscan gathers the message files into the stream file echotxt, "
         "then\n"
         "writes one line per message (sender, addressee, date and time,\n"
         "subject) to the screen and appends it to the report log echolog,\n"
         "under a header line with the date and time of the run.\n"
         "\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "  --show-log [FILE]  print the log FILE (or FOLDER's echolog, or a\n"
         "                     base PATH's PATH.echolog; that of the current\n"
         "                     directory by default) for\n"
         "                     reading, each line in its own character set,\n"
         "                     and exit\n"
         "\n"
         "Additions beyond the run in the current folder:\n"
         "  FOLDER...          run in each FOLDER as one area, in order, each\n"
         "                     under a title line, then a summary; a FOLDER\n"
         "                     that names a JAM or Squish base (PATH.jhr or\n"
         "                     PATH.sqd exists) is that base, read in place,\n"
         "                     its log PATH.echolog and its state\n"
         "                     PATH.echoseen\n"
         "  --areas[=CONFIG]   run in every *.msg, JAM and Squish area of the\n"
         "                     node's fidoconfig (CONFIG, else $FIDOCONFIG,\n"
         "                     else /etc/fido/config or\n"
         "                     /usr/local/etc/fido/config)\n"
         "  --area=GLOB        only the areas whose names match GLOB (a shell\n"
         "                     pattern, any case); may be given again\n"
         "  --list-areas       print the areas that would be scanned, those\n"
         "                     skipped and those whose folder is missing,\n"
         "                     and why, and scan nothing (with --json, a\n"
         "                     JSON object each)\n"
         "  -q, --quiet        leave the gathering's copy lines off the "
         "screen,\n"
         "                     and an area with nothing to show (under --new\n"
         "                     nothing new) off it altogether; the summary\n"
         "                     lists only the areas with news or a failure\n"
         "  --json             write one JSON object per message to standard\n"
         "                     output and nothing else (errors go to standard\n"
         "                     error; there is no key wait)\n"
         "  --new              show and log only the messages that are new\n"
         "                     since the last --new run in the folder, known\n"
         "                     by their content, whatever their file names;\n"
         "                     the folder's state is kept in echoseen\n"
         "  --reset            with --new: forget echoseen, so that every\n"
         "                     message is new once more\n"
         "  --to-me            show only the messages to the sysop's names\n"
         "                     (MSGSCAN_NAMES, else the config's Sysop line);\n"
         "                     the log still gets every line\n"
         "\n"
         "Each message is shown in its own charset: the one its CHRS kludge\n"
         "names, else UTF-8 when it is, else the one MSGSCAN_CHARSET names\n"
         "(such as MSGSCAN_CHARSET=CP866), else a guess from its own bytes\n"
         "(CP866, CP1251, KOI8-R, ISO-8859-5, CP437, CP850, CP1252...), else\n"
         "code page 437. The log keeps the bytes.\n"
         "\n"
         "From cron (the locale decides the charset of what is mailed):\n"
         "  daily:   LANG=C.UTF-8 msgscan -q --areas </dev/null\n"
         "  hourly:  LANG=C.UTF-8 msgscan -q --new --areas </dev/null\n"
         "  new mail to me:\n"
         "           LANG=C.UTF-8 msgscan -q --new --to-me --areas </dev/null\n"
         "\n"
         "Exit status: 0 on success, 2 for a bad argument, otherwise the "
         "error\n"
         "code of the (first) failure (see msgscan(1)).\n";
}

}  // namespace msgscan
