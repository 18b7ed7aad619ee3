#include "cli/options.h"

namespace msgscan {

#ifndef MSGSCAN_VERSION
#error "MSGSCAN_VERSION is set by the build"
#endif

Request ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) return Request::kRun;
  if (args.size() == 1 && args[0] == "--help") return Request::kHelp;
  if (args.size() == 1 && args[0] == "--version") return Request::kVersion;
  return Request::kUsageError;
}

std::string UsageLine() { return "usage: msgscan [--help | --version]\n"; }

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
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Exit status: 0 on success, 2 for a bad argument, otherwise the "
         "error\n"
         "code of the failure that ended the run (see msgscan(1)).\n";
}

}  // namespace msgscan
