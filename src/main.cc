// msgscan: reports the FidoNet stored messages of the current directory.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_base.h"
#include "cli/options.h"
#include "cli/show_log.h"
#include "node/areas.h"
#include "node/run_node.h"
#include "node/run_outbound.h"
#include "platform/descriptors.h"
#include "platform/errno_map.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "platform/stop.h"
#include "scan/personal.h"
#include "scan/run_scan.h"
#include "scan/state_folder.h"
#include "text/ascii.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace {

// --to-me without a name to look for.
int NoNames(msgscan::Platform& platform) {
  platform.console.WriteError(
      "msgscan: --to-me needs the sysop's names: MSGSCAN_NAMES, or a Sysop "
      "line in the config that --areas reads\n");
  return msgscan::kUsageStatus;
}

// The areas that `line` names, into `node`: its folders and bases, or the
// node's config's; the status of a config that cannot be read, said.
int TakeAreas(msgscan::Platform& platform, const msgscan::CommandLine& line,
              msgscan::NodeAreaList& node) {
  // A path may name a JAM or Squish base in place of a folder.
  for (const std::string& path : line.folders) {
    const msgscan::NamedArea named = msgscan::AreaNamedBy(platform.files, path);
    node.areas.push_back({.name = "", .path = named.path, .kind = named.kind});
  }
  if (!line.node_areas) return 0;
  try {
    // The statistics, which are posted, leave the private areas out.
    node = msgscan::NodeAreas(
        platform, line.config, line.globs,
        line.run.stats && line.request != msgscan::Request::kListAreas);
  } catch (const msgscan::RunError& error) {
    // No config, no run.
    platform.console.WriteError(msgscan::ReasonLine(error));
    return error.code;
  }
  return 0;
}

// The run that `line` asks for, in the current folder or in its areas.
int Run(msgscan::Platform& platform, const msgscan::CommandLine& line) {
  msgscan::RunOptions options = line.run;
  const auto names = [&](const std::string& sysop) {
    return msgscan::SysopNames(platform.environment.Get("MSGSCAN_NAMES"),
                               sysop);
  };
  if (line.request == msgscan::Request::kRun) {
    options.names = names("");
    options.node = platform.environment.HostName();
    if (options.to_me && options.names.empty()) return NoNames(platform);
    return msgscan::RunScanWith(platform, options);
  }
  msgscan::NodeAreaList node;
  if (const int status = TakeAreas(platform, line, node)) return status;
  const std::vector<msgscan::Area>& areas = node.areas;
  // The config's mistakes were said: the good areas are still scanned, and
  // the status says there were mistakes.
  const bool mistaken = node.mistaken;
  const auto with_mistakes = [&](int status) {
    return mistaken ? msgscan::kUsageStatus : status;
  };
  if (line.request == msgscan::Request::kListAreas) {
    return with_mistakes(
        msgscan::ListNodeAreas(platform, areas, line.run.json));
  }
  options.names = names(node.sysop);
  options.node =
      node.node.empty() ? platform.environment.HostName() : node.node;
  if (options.to_me && options.names.empty()) return NoNames(platform);
  options.lock_wait_ms = msgscan::LockWait(platform);
  try {
    options.state_folder =
        msgscan::StateFolderPath(platform.environment, platform.files);
  } catch (const msgscan::RunError& error) {
    platform.console.WriteError(msgscan::ReasonLine(error));
    return error.code;
  }
  for (const std::string& name :
       msgscan::UndecodableNames(options.names, platform.charsets,
                                 msgscan::RunCharset(platform).name)) {
    platform.console.WriteError(
        "msgscan: the sysop's name '" + msgscan::Printable(name) +
        "' is in no character set msgscan can tell; write it in UTF-8\n");
  }
  return with_mistakes(
      msgscan::RunNode(platform, areas, options, node.left_out));
}

// Says that memory ran out, without allocating: on the screen as the trap
// would, where the screen shows its report, and on standard error; the
// status.
int NoMemory(int argc, char** argv, msgscan::Checkpoint step) {
  if (msgscan::ShowsTrapReport(argc, argv)) {
    msgscan::WriteNoMemoryReportNow(step);
  }
  msgscan::WriteStandardErrorNow("msgscan: out of memory\n");
  return msgscan::kOutOfStringSpace;
}

// The program, with every failure but want of memory handled within.
int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const msgscan::CommandLine line = msgscan::ParseArguments(args);
  switch (line.request) {
    case msgscan::Request::kHelp: {
      const std::string self = msgscan::RunningProgramPath();
      std::fputs(msgscan::HelpText(self.empty() ? "msgscan" : self).c_str(),
                 stdout);
    }
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kVersion:
      std::fputs(msgscan::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case msgscan::Request::kUsageError:
      std::fprintf(stderr, "msgscan: %s\n", line.refusal.c_str());
      std::fputs(msgscan::UsageLine().c_str(), stderr);
      return msgscan::kUsageStatus;
    case msgscan::Request::kShowLog: {
      msgscan::Platform platform = msgscan::ProcessPlatform();
      return msgscan::ShowLog(platform, line.log);
    }
    case msgscan::Request::kInFlight: {
      msgscan::Platform platform = msgscan::ProcessPlatform();
      return msgscan::RunOutbound(
          platform, msgscan::OutboundRequest{.dir = line.outbound_dir,
                                             .outbound = line.outbound,
                                             .inbound = line.inbound,
                                             .inbound_dir = line.inbound_dir,
                                             .config = line.config,
                                             .older = line.older,
                                             .quiet = line.run.quiet,
                                             .json = line.run.json,
                                             .messages = line.messages});
    }
    case msgscan::Request::kRun:
    case msgscan::Request::kAreas:
    case msgscan::Request::kListAreas:
      break;
  }
  // Ctrl-C, SIGTERM and SIGHUP stop a run at its next safe point; at the
  // wait after an error report Ctrl-C is a key like any other. A screen that
  // goes away does not end the run: the log is the record.
  msgscan::InstallStopHandlers();
  msgscan::Platform platform = msgscan::ProcessPlatform();
  const int status = Run(platform, line);
  if (int signal = platform.stop.Signal(); signal && status == 128 + signal) {
    return msgscan::ExitBySignal(signal);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A daemon may start the program with its standard descriptors closed:
  // they are taken first, so that no file of the run takes their place.
  if (!msgscan::OpenStandardDescriptors()) return msgscan::kDeviceUnavailable;
  // Without room for the end of a failure, no failure could be reported.
  if (!msgscan::CatchNoMemory()) {
    return NoMemory(argc, argv, msgscan::kStepTrap);
  }
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc& failure) {
    // Memory ran out outside a run's trap: reading the command line or the
    // config, or writing the summary.
    return NoMemory(argc, argv, msgscan::StepOf(failure));
  }
}
