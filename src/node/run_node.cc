#include "node/run_node.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/message_base.h"
#include "node/fidoconfig.h"
#include "node/summary.h"
#include "platform/errno_map.h"
#include "scan/run_scan.h"
#include "scan/state_folder.h"
#include "screen/json_lines.h"
#include "screen/screen.h"
#include "text/ascii.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// An empty chunk is the end of the file. The id comes from the open file and not from the path, so
// that two paths to one file can be known as the same.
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

// Raises the mistake of patterns that ask for nothing: one that matches no
// area or only areas not scanned, or all that leave out what they take in.
void CheckGlobs(const NodeConfig& node, const std::vector<std::string>& globs,
                const NodeAreaList& list);

}  // namespace

NodeAreaList NodeAreas(Platform& platform,
                       const std::optional<std::string>& config,
                       const std::vector<std::string>& globs, bool echo_only) {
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
  for (const std::string& mistake : node.mistakes) {
    platform.console.WriteError("msgscan: " + mistake + "\n");
  }
  NodeAreaList list;
  list.areas = SelectAreas(node, globs, echo_only ? &list.left_out : nullptr);
  list.sysop = node.sysop;
  list.node = node.name;
  if (!node.address.empty()) {
    list.node += (list.node.empty() ? "" : ", ") + node.address;
  }
  list.mistaken = !node.mistakes.empty();
  list.address = node.address;
  list.outbound = node.outbound;
  list.inbounds = node.inbounds;
  CheckGlobs(node, globs, list);
  return list;
}

namespace {

void CheckGlobs(const NodeConfig& node, const std::vector<std::string>& globs,
                const NodeAreaList& list) {
  // A pattern that matches nothing, or nothing that is scanned, is a
  // mistake to say, not an empty run.
  for (const std::string& glob : UnmatchedGlobs(node, globs)) {
    RunError error(kSyntaxError);
    error.name = "--area=" + Printable(glob);
    error.about = "matches no area of the config";
    throw error;
  }
  for (const std::string& glob : globs) {
    if (std::optional<std::string> skipped = OnlySkippedBy(node, glob)) {
      RunError error(kSyntaxError);
      error.name = "--area=" + glob +
                   " matches only areas that are not scanned: " + *skipped;
      error.about = "(see --list-areas)";
      throw error;
    }
  }
  // Patterns that each take in areas, and together leave every one out
  // (--area='RU.*' --area='!RU.*'), ask for nothing: a mistake too.
  if (!globs.empty() && list.areas.empty() && !node.areas.empty()) {
    RunError error(kSyntaxError);
    for (const std::string& glob : globs) {
      if (!error.name.empty()) error.name += ' ';
      error.name += "--area=" + Printable(glob);
    }
    error.about = "leave out every area they take in";
    throw error;
  }
}

// The statistics' line that says which private areas they leave out.
std::string LeftOutLine(const std::vector<std::string>& left_out) {
  std::string line =
      "Left out (netmail, bad, dupe and local areas, which "
      "--area=NAME counts):";
  for (size_t i = 0; i < left_out.size(); ++i) {
    line += (i == 0 ? " " : ", ") + Printable(left_out[i]);
  }
  return line + "\n\n";
}

// What comes before the first area: the screen cleared, a warning of a
// charset setting not known, and the statistics' line of the areas left
// out.
void StartNodeRun(Platform& platform, RunOutput& output,
                  const RunOptions& options,
                  const std::vector<std::string>& left_out) {
  if (TerminalCanClear(platform.environment.Get("TERM"))) {
    output.screen().Clear();
  }
  if (output.charset().unknown_setting) {
    platform.console.WriteError(UnknownCharsetWarning(output.charset()));
  }
  if (options.stats && !options.json && !left_out.empty()) {
    const std::string line = LeftOutLine(left_out);
    platform.console.Write(line.data(), line.size());
  }
}

// The folder that holds the area: its own, or its base's.
std::string FolderOf(const Area& area) {
  return area.kind == BaseKind::kMsg ? area.path : PlaceOf(area.path).folder;
}

// Raises what keeps the area's files from being had: its folder is not
// there or cannot be read, or its base's first file is not there.
void CheckAreaThere(FileSystem& files, const Area& area) {
  std::unique_ptr<FileSystem> folder = files.OpenFolder(FolderOf(area));
  folder->OpenDirectory();
  if (area.kind == BaseKind::kMsg) return;
  const std::string first = BaseFileName(area.kind, PlaceOf(area.path).name);
  if (!folder->Exists(first)) RaiseErrno(ENOENT, first);
}

// Whether `error`, met opening an area's folder, says it is not there.
bool NoSuchFolder(const RunError& error) {
  return error.err == ENOENT || error.err == ENOTDIR;
}

// Whether `area`, from the config, is one the tosser has not made yet (as
// after an areafix subscribe): its folder, or its base's first file, is not
// there, but the directory it would be made in is. A FOLDER named on the
// command line must be there.
bool NotCreatedYet(FileSystem& files, const Area& area) {
  if (area.name.empty()) return false;
  try {
    std::unique_ptr<FileSystem> folder = files.OpenFolder(FolderOf(area));
    return area.kind != BaseKind::kMsg &&
           !folder->Exists(BaseFileName(area.kind, PlaceOf(area.path).name));
  } catch (const RunError& error) {
    if (area.kind != BaseKind::kMsg || !NoSuchFolder(error)) return false;
  }
  try {
    files.OpenFolder(PlaceOf(area.path).folder);
    return true;
  } catch (const RunError&) {
    return false;
  }
}

// What --list-areas --json writes of `area`: a JSON object on a line; one
// `not_yet` made is still scanned.
std::string AreaJsonLine(const Area& area, const std::string& missing,
                         bool not_yet) {
  std::string line = "{\"name\":";
  AppendJsonTextOrNull(line, area.name);
  line += ",\"path\":";
  AppendJsonText(line, area.path);
  line += ",\"base\":";
  AppendJsonText(line, area.KindName());
  const std::string& why = !area.skipped.empty() ? area.skipped : missing;
  line += ",\"scan\":";
  line +=
      area.skipped.empty() && (missing.empty() || not_yet) ? "true" : "false";
  line += ",\"why\":";
  AppendJsonTextOrNull(line, why);
  return line + "}\n";
}

// One area's run in its own folder; a folder that cannot be had is the
// area's failure.
AreaResult RunInFolder(Platform& platform, RunOutput& output,
                       const RunOptions& options, const Area& area) {
  try {
    return InStep(kStepStartUp, [&] {
      if (NotCreatedYet(platform.files, area)) {
        // Nothing to report, nothing wrong: a quiet run shows nothing of it.
        if (!options.quiet && !options.json) {
          output.screen().WriteRow(area.TitleLine());
        }
        return AreaResult{.status = 0, .outcome = "empty"};
      }
      std::unique_ptr<FileSystem> files =
          platform.files.OpenFolder(FolderOf(area));
      Platform here{*files,
                    platform.console,
                    platform.clock,
                    platform.environment,
                    platform.programs,
                    platform.charsets,
                    platform.stop,
                    platform.threads,
                    FolderOf(area)};
      return RunArea(here, output, options, &area);
    });
  } catch (const RunError& error) {
    output.screen().WriteRow(area.TitleLine());
    ReportError(error, output.screen(), platform.console, area.Called());
    return AreaResult{
        .status = error.code,
        .outcome = NoSuchFolder(error) ? "no such folder" : OutcomeOf(error)};
  } catch (const std::bad_alloc& failure) {
    RunError error(kOutOfStringSpace, StepOf(failure));
    error.words = "out of memory";
    ReportError(error, output.screen(), platform.console, area.Called());
    return AreaResult{.status = error.code, .outcome = "out of memory"};
  }
}

// Where an area's own files lie (its log, its state and their temporary
// names): the directory, and the log's name in it. None for a folder that
// cannot be had, whose area fails when it is run.
struct OwnFiles {
  FileId directory;
  std::string log;
  friend bool operator==(const OwnFiles&, const OwnFiles&) = default;
};
std::optional<OwnFiles> OwnFilesOf(FileSystem& files, const Area& area,
                                   const std::string& state_folder) {
  try {
    std::unique_ptr<FileSystem> folder = files.OpenFolder(FolderOf(area));
    const std::string name = PlaceOf(area.path).name;
    if (!state_folder.empty()) {
      // The area's own folder of the state folder.
      const std::string real = AreaPathIn(*folder, area.kind, name);
      return OwnFiles{
          FileId{},
          state_folder + "/" + AreaFolderName(area, real) + "/" + kLogName};
    }
    return OwnFiles{folder->DirectoryId(), area.kind == BaseKind::kMsg
                                               ? std::string(kLogName)
                                               : name + "." + kLogName};
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// The summary: after more than one area, or after one when mail to the
// sysop was found; under -q only when an area has news or failed.
void ShowSummary(Screen& screen, const std::vector<AreaSummary>& areas,
                 const RunOptions& options) {
  const SummaryShape shape{.fresh = options.new_only,
                           .to_you = !options.names.empty(),
                           .only_news = options.quiet,
                           .to_me = options.to_me};
  const bool to_you =
      std::any_of(areas.begin(), areas.end(),
                  [](const AreaSummary& a) { return a.to_you; });
  // A single area needs both names to look for and mail to them; when no area was run there is
  // nothing to show.
  if (areas.size() < 2 && !(shape.to_you && to_you)) return;
  if (shape.only_news &&
      std::none_of(areas.begin(), areas.end(),
                   [&](const AreaSummary& a) { return HasNews(a, shape); })) {
    return;
  }
  for (const std::string& line : SummaryLines(areas, shape)) {
    screen.WriteRow(line);
  }
}

// Output that did not reach its file (a full disk) is a failure: said,
// and its status returned.
int OutputStatus(Platform& platform) {
  const int error = platform.console.TakeOutputError();
  if (error == 0) return 0;
  const RunError failed = ErrnoError(error, "standard output");
  platform.console.WriteError(ReasonLine(failed));
  return failed.code;
}

// The areas of the run, by the files of their own.
using Owners = std::vector<std::pair<OwnFiles, const Area*>>;

// Two areas never share a file of their own: the second is left out,
// said, and its summary row returned. Otherwise `area` is one of `owners`.
std::optional<AreaSummary> LeftOutForSharing(Platform& platform,
                                             const Area& area, Owners& owners,
                                             const std::string& state_folder) {
  const std::optional<OwnFiles> own =
      OwnFilesOf(platform.files, area, state_folder);
  const auto owner =
      std::find_if(owners.begin(), owners.end(),
                   [&](const auto& each) { return own && each.first == *own; });
  if (owner == owners.end()) {
    if (own) owners.emplace_back(*own, &area);
    return std::nullopt;
  }
  // Named with their kinds: a JAM and a Squish base at one path have one
  // name.
  const auto called = [](const Area& a) {
    return Printable(a.Called()) + " (" + std::string(a.KindName()) + ")";
  };
  platform.console.WriteError("msgscan: " + called(area) + " would share " +
                              Printable(own->log) + " and its state with " +
                              called(*owner->second) +
                              ", which this run scans; it is left out\n");
  return AreaSummary{area.Called(),
                     0,
                     0,
                     0,
                     kSyntaxError,
                     "shares " + owner->second->Called() + "'s files"};
}

}  // namespace

int LockWait(Platform& platform) {
  constexpr int kDefault = 30;
  constexpr int kLongest = 24 * 60 * 60;
  const std::optional<std::string> setting =
      platform.environment.Get("MSGSCAN_LOCK_WAIT");
  if (!setting) return kDefault * 1000;
  const std::optional<int> seconds = ParseWholeNumber(*setting, 0, kLongest);
  if (!seconds) {
    platform.console.WriteError(
        "msgscan: warning: MSGSCAN_LOCK_WAIT='" + Printable(*setting) +
        "' is not a number of seconds from 0 to 86400; a run waits " +
        std::to_string(kDefault) + " s\n");
    return kDefault * 1000;
  }
  return *seconds * 1000;
}

int ListNodeAreas(Platform& platform, const std::vector<Area>& areas,
                  bool json) {
  std::vector<std::string> missing(areas.size());
  std::vector<bool> not_yet(areas.size());
  int status = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (!areas[i].skipped.empty()) continue;
    if (NotCreatedYet(platform.files, areas[i])) {
      not_yet[i] = true;
      continue;
    }
    try {
      CheckAreaThere(platform.files, areas[i]);
    } catch (const RunError& error) {
      missing[i] = NoSuchFolder(error) ? "no such folder" : ErrorReason(error);
      if (status == 0) status = error.code;
    }
  }
  std::string out;
  if (json) {
    for (size_t i = 0; i < areas.size(); ++i) {
      out += AreaJsonLine(areas[i], not_yet[i] ? "not created yet" : missing[i],
                          not_yet[i]);
    }
  } else {
    out = ListAreas(areas, missing, not_yet);
  }
  platform.console.Write(out.data(), out.size());
  platform.console.Flush();
  return status;
}

int RunNode(Platform& platform, const std::vector<Area>& areas,
            const RunOptions& options,
            const std::vector<std::string>& left_out) {
  RunOutput output(platform, options);
  Screen& screen = output.screen();
  StartNodeRun(platform, output, options, left_out);
  std::vector<AreaSummary> summaries;
  int status = 0;
  Owners owners;
  for (const Area& area : areas) {
    if (!area.skipped.empty()) continue;
    if (std::optional<AreaSummary> shared =
            LeftOutForSharing(platform, area, owners, options.state_folder)) {
      if (status == 0) status = kSyntaxError;
      summaries.push_back(std::move(*shared));
      continue;
    }
    // Into a pipe, an area's report goes out once its lock is let go.
    output.HoldArea();
    const AreaResult result = RunInFolder(platform, output, options, area);
    output.ReleaseArea();
    if (const int signal = platform.stop.Signal();
        signal && result.status == 128 + signal) {
      return result.status;
    }
    if (status == 0) status = result.status;
    if (NodeStats* stats = output.stats(); stats && !result.stats_shown) {
      ShowAreaStats(platform, *stats, options, area.StatsTitle(), area.Called(),
                    result.status);
    }
    summaries.push_back({area.Called(), result.counts.messages,
                         result.counts.fresh, result.counts.to_you,
                         result.status, result.outcome, result.counts.damaged});
  }
  if (output.json()) output.json()->Flush();
  if (output.stats()) {
    const int failed = EndStats(platform, *output.stats(), options);
    if (status == 0) status = failed;
  }
  if (!options.json && !options.stats) ShowSummary(screen, summaries, options);
  screen.Flush();
  const int output_failed = OutputStatus(platform);
  if (status == 0) status = output_failed;
  // No key wait: the reports and the summary stay on the screen, and a
  // run over many areas is a job, not a session.
  return status;
}

}  // namespace msgscan
