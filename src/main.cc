// msgscan: reports the FidoNet stored messages of the current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/show_log.h"
#include "platform/descriptors.h"
#include "platform/platform.h"
#include "platform/stop.h"
#include "scan/run_scan.h"

int main(int argc, char** argv) {
  // A daemon may start the program with its standard descriptors closed:
  // they are taken first, so that no file of the run takes their place.
  if (!msgscan::OpenStandardDescriptors()) return msgscan::kDeviceUnavailable;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const msgscan::CommandLine line = msgscan::ParseArguments(args);
  switch (line.request) {
    case msgscan::Request::kHelp:
      std::fputs(msgscan::HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kVersion:
      std::fputs(msgscan::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kUsageError:
      std::fputs(msgscan::UsageLine().c_str(), stderr);
      return msgscan::kUsageStatus;
    case msgscan::Request::kShowLog: {
      msgscan::Platform platform = msgscan::ProcessPlatform();
      return msgscan::ShowLog(platform, line.log);
    }
    case msgscan::Request::kRun:
      break;
  }
  // Ctrl-C, SIGTERM and SIGHUP stop a run at its next safe point; at the
  // wait after an error report Ctrl-C is a key like any other. A screen that
  // goes away does not end the run: the log is the record.
  msgscan::InstallStopHandlers();
  msgscan::Platform platform = msgscan::ProcessPlatform();
  int status = msgscan::RunScan(platform);
  if (int signal = platform.stop.Signal(); signal && status == 128 + signal) {
    return msgscan::ExitBySignal(signal);
  }
  return status;
}
