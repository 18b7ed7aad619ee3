#ifndef MSGSCAN_CLI_OPTIONS_H_
#define MSGSCAN_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/run_options.h"
#include "text/run_error.h"

namespace msgscan {

// What the command line asks for.
enum class Request {
  kRun,        // the job in the current folder (no argument, or -q alone)
  kAreas,      // the job in each folder named, or each area of --areas
  kListAreas,  // --list-areas
  kHelp,       // --help
  kVersion,    // --version
  kShowLog,    // --show-log [FILE]
  kInFlight,   // --outbound[=DIR], --inbound[=DIR]
  kUsageError,
};

struct CommandLine {
  Request request = Request::kRun;
  // The log that --show-log prints.
  std::string log = "echolog";
  // What every area's run is asked (the sysop's names are the caller's to
  // add).
  RunOptions run;
  // The folders named, in order.
  std::vector<std::string> folders;
  // --areas[=CONFIG]: the node's areas; the config when one is named.
  bool node_areas = false;
  std::optional<std::string> config;
  // --area=GLOB, each.
  std::vector<std::string> globs;
  // --outbound[=DIR]: the outbound, when one is named; --older=DURATION,
  // in seconds.
  bool outbound = false;
  std::optional<std::string> outbound_dir;
  bool inbound = false;
  std::optional<std::string> inbound_dir;
  bool messages = false;  // --messages
  std::optional<int64_t> older;
  // Why the command line is refused, for a usage error.
  std::string refusal;
};

CommandLine ParseArguments(const std::vector<std::string>& args);

// The texts the options print; the help's cron lines name `program`, the
// program's full path where it is known.
std::string HelpText(std::string_view program = "msgscan");
std::string VersionText();
std::string UsageLine();

// Whether the screen of the run that the words `argv` ask for shows the
// trap's report: not where standard output carries JSON or statistics, nor
// for a request that is no run. Read from the words as they stand (an
// option may be given by a prefix of its name), allocating nothing: for
// memory that ran out before they were parsed.
bool ShowsTrapReport(int argc, char** argv);

}  // namespace msgscan

#endif  // MSGSCAN_CLI_OPTIONS_H_
