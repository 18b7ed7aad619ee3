#include "cli/options.h"

namespace msgscan {

#ifndef MSGSCAN_VERSION
#error "MSGSCAN_VERSION is set by the build"
#endif

CommandLine ParseArguments(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && args[0] == "--help") {
    line.request = Request::kHelp;
  } else if (args.size() == 1 && args[0] == "--version") {
    line.request = Request::kVersion;
  } else if (args.size() <= 2 && args[0] == "--show-log") {
    line.request = Request::kShowLog;
    if (args.size() == 2) line.log = args[1];
  } else {
    line.request = Request::kUsageError;
  }
  return line;
}

std::string UsageLine() {
  return "usage: msgscan [--help | --version | --show-log [FILE]]\n";
}

std::string VersionText() {
  return std::string("msgscan ") + MSGSCAN_VERSION + "\n";
}

std::string HelpText() {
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
         "  --show-log [FILE]  print the log FILE (echolog of the current\n"
         "                     directory by default) for reading, each line\n"
         "                     in its own character set, and exit\n"
         "\n"
         "Exit status: 0 on success, 2 for a bad argument, otherwise the "
         "error\n"
         "code of the failure that ended the run (see msgscan(1)).\n";
}

}  // namespace msgscan
