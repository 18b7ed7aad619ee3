#include "node/run_node.h"

#include <memory>
#include <new>

#include "node/fidoconfig.h"
#include "node/summary.h"
#include "scan/run_scan.h"
#include "screen/screen.h"
#include "text/ascii.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

ConfigFile ReadWhole(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file = files.Open(path, OpenMode::kRead);
  ConfigFile read{.bytes = {}, .id = file->Id()};
  while (true) {
    std::string_view chunk = file->Read(64 * 1024);
    if (chunk.empty()) break;
    read.bytes.append(chunk);
  }
  file->Close();
  return read;
}

}  // namespace

NodeAreaList NodeAreas(Platform& platform,
                       const std::optional<std::string>& config,
                       const std::vector<std::string>& globs) {
  const std::string path =
      ConfigPath(config, platform.environment.Get("FIDOCONFIG"),
                 [&](const std::string& place) {
                   try {
                     platform.files.Open(place, OpenMode::kRead);
                     return true;
                   } catch (const RunError&) {
                     return false;
                   }
                 });
  NodeConfig node;
  try {
    node = ReadFidoconfig(
        path,
        [&](const std::string& file) {
          return ReadWhole(platform.files, file);
        },
        [&](const std::string& name) {
          return platform.environment.Get(name);
        });
  } catch (const std::bad_alloc&) {
    RunError error(kOutOfMemory);
    error.name = Printable(path);
    error.words = "out of memory while reading it";
    throw error;
  }
  for (const std::string& warning : node.warnings) {
    platform.console.WriteError("msgscan: " + warning + "\n");
  }
  return NodeAreaList{SelectAreas(node, globs), node.sysop};
}

namespace {

// One area's run in its own folder; a folder that cannot be had is the
// area's failure.
AreaResult RunInFolder(Platform& platform, RunOutput& output,
                       const RunOptions& options, const Area& area) {
  try {
    MarkStep(kStepStartUp);
    std::unique_ptr<FileSystem> files = platform.files.OpenFolder(area.folder);
    Platform here{*files,
                  platform.console,
                  platform.clock,
                  platform.environment,
                  platform.programs,
                  platform.charsets,
                  platform.stop,
                  platform.threads,
                  area.folder};
    return RunArea(here, output, options, &area);
  } catch (const RunError& error) {
    output.screen().WriteName(area.TitleLine());
    output.screen().EndLine();
    ReportError(error, output.screen(), platform.console, area.Called());
    return AreaResult{.status = error.code};
  } catch (const std::bad_alloc&) {
    RunError error(kOutOfStringSpace, TakeNoMemoryStep());
    error.words = "out of memory";
    ReportError(error, output.screen(), platform.console, area.Called());
    return AreaResult{.status = error.code};
  }
}

}  // namespace

int RunNode(Platform& platform, const std::vector<Area>& areas,
            const RunOptions& options) {
  MarkStep(kStepTrap);
  RunOutput output(platform, options.json);
  Screen& screen = output.screen();
  if (TerminalCanClear(platform.environment.Get("TERM"))) screen.Clear();
  if (output.charset().unknown_setting) {
    platform.console.WriteError(UnknownCharsetWarning(output.charset()));
  }
  std::vector<AreaSummary> summaries;
  int status = 0;
  for (const Area& area : areas) {
    if (!area.skipped.empty()) continue;
    const AreaResult result = RunInFolder(platform, output, options, area);
    if (const int signal = platform.stop.Signal();
        signal && result.status == 128 + signal) {
      return result.status;
    }
    if (status == 0) status = result.status;
    summaries.push_back({area.Title(), result.counts.messages,
                         result.counts.fresh, result.counts.to_you,
                         result.status});
  }
  if (output.json()) output.json()->Flush();
  if (summaries.size() > 1 && !options.json) {
    for (const std::string& line :
         SummaryLines(summaries, !options.names.empty(), options.new_only)) {
      screen.WriteName(line);
      screen.EndLine();
    }
  }
  screen.Flush();
  if (status != 0 && !options.json) platform.console.WaitForKey();
  return status;
}

}  // namespace msgscan
