#ifndef MSGSCAN_CLI_OPTIONS_H_
#define MSGSCAN_CLI_OPTIONS_H_

#include <string>
#include <vector>

namespace msgscan {

// What the command line asks for.
enum class Request {
  kRun,      // no argument: the job
  kHelp,     // --help
  kVersion,  // --version
  kShowLog,  // --show-log [FILE]
  kUsageError,
};

struct CommandLine {
  Request request = Request::kRun;
  // The log that --show-log prints.
  std::string log = "echolog";
};

CommandLine ParseArguments(const std::vector<std::string>& args);

// The texts the options print.
std::string HelpText();
std::string VersionText();
std::string UsageLine();

// Exit status of a command line the program does not take.
inline constexpr int kUsageStatus = 2;

}  // namespace msgscan

#endif  // MSGSCAN_CLI_OPTIONS_H_
