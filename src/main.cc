// msgscan: reports the FidoNet stored messages of the current directory.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/platform.h"
#include "scan/run_scan.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (msgscan::ParseArguments(args)) {
    case msgscan::Request::kHelp:
      std::fputs(msgscan::HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kVersion:
      std::fputs(msgscan::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kUsageError:
      std::fputs(msgscan::UsageLine().c_str(), stderr);
      return msgscan::kUsageStatus;
    case msgscan::Request::kRun:
      break;
  }
  // Ctrl-C never interrupts a run; at the wait after an error report it is a
  // key like any other. A screen that goes away must not end the run either:
  // the log is the record.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  msgscan::Platform platform = msgscan::ProcessPlatform();
  return msgscan::RunScan(platform);
}
