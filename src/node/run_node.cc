#include "node/run_node.h"

#include <memory>
#include <new>

#include "node/fidoconfig.h"
#include "node/summary.h"
#include "scan/run_scan.h"
#include "screen/screen.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// The line above an area's report, as head(1) names its files.
std::string TitleLine(const Area& area) {
  return "==> " + area.Title() + " <==";
}

// What standard error calls the area.
std::string AreaName(const Area& area) {
  return area.name.empty() ? area.folder : area.name;
}

std::string ReadWhole(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file = files.Open(path, OpenMode::kRead);
  std::string bytes;
  while (true) {
    std::string_view chunk = file->Read(64 * 1024);
    if (chunk.empty()) break;
    bytes.append(chunk);
  }
  file->Close();
  return bytes;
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
  const NodeConfig node = ReadFidoconfig(
      path,
      [&](const std::string& file) { return ReadWhole(platform.files, file); },
      [&](const std::string& name) { return platform.environment.Get(name); });
  for (const std::string& warning : node.warnings) {
    platform.console.WriteError("msgscan: " + warning + "\n");
  }
  return NodeAreaList{SelectAreas(node, globs), node.sysop};
}

int RunNode(Platform& platform, const std::vector<Area>& areas,
            const NodeOptions& options) {
  MarkStep(kStepTrap);
  RunOutput output(platform, options.json);
  const DefaultCharset& charset = output.charset();
  Screen& screen = output.screen();
  JsonLines* const lines = output.json();
  if (TerminalCanClear(platform.environment.Get("TERM"))) screen.Clear();
  if (charset.unknown_setting) {
    platform.console.WriteError(UnknownCharsetWarning(charset));
  }
  std::vector<AreaSummary> summaries;
  int status = 0;
  for (const Area& area : areas) {
    if (!area.skipped.empty()) continue;
    AreaOptions run;
    run.clear = false;
    run.title = TitleLine(area);
    run.area = AreaName(area);
    run.wait = false;
    run.quiet = options.quiet;
    run.names = options.names;
    run.json = lines;
    run.json_area = area.name;
    run.folder = area.folder;
    run.new_only = options.new_only;
    run.reset = options.reset;
    AreaResult result;
    try {
      MarkStep(kStepStartUp);
      std::unique_ptr<FileSystem> files =
          platform.files.OpenFolder(area.folder);
      Platform here{*files,
                    platform.console,
                    platform.clock,
                    platform.environment,
                    platform.programs,
                    platform.charsets,
                    platform.stop,
                    platform.threads,
                    area.folder};
      result = RunArea(here, screen, charset, run);
    } catch (const RunError& error) {
      // The folder itself cannot be had: the area's failure.
      screen.WriteName(run.title);
      screen.EndLine();
      ReportError(error, screen, platform.console, run.area);
      result.status = error.code;
    } catch (const std::bad_alloc&) {
      RunError error(kOutOfStringSpace, TakeNoMemoryStep());
      error.words = "out of memory";
      ReportError(error, screen, platform.console, run.area);
      result.status = error.code;
    }
    if (const int signal = platform.stop.Signal();
        signal && result.status == 128 + signal) {
      return result.status;
    }
    if (status == 0) status = result.status;
    summaries.push_back({area.Title(), result.messages, result.fresh,
                         result.to_you, result.status});
  }
  if (lines) lines->Flush();
  if (summaries.size() > 1 && !options.json) {
    for (const std::string& line :
         SummaryLines(summaries, !options.names.empty(), options.new_only)) {
      screen.WriteName(line);
      screen.EndLine();
    }
  }
  screen.Flush();
  for (const AreaSummary& summary : summaries) {
    if (summary.status != 0 && !options.json) {
      platform.console.WaitForKey();
      break;
    }
  }
  return status;
}

}  // namespace msgscan
