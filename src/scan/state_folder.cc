/*
 * Picks the root folder for areas' own files, makes a folder below it for an area and reader, and
 * fills that with files found beside the area. The root from StateFolderPath goes to
 * OpenAreaState, and the folder this opens is the `own` of TakeOverEarlierFiles. A folder's name
 * ends in a hash of the area's kind and real path, and FindAreaFolder searches by that ending, so
 * a path to be hashed has to be spelled as AreaPathIn spells it.
 */
#include "scan/state_folder.h"

#include <xxhash.h>

#include <cstdio>

#include "base/message_base.h"
#include "platform/directory.h"
#include "scan/run_scan.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// The most of an area's tag that its folder's name keeps.
constexpr size_t kLongestTag = 64;

// A copy's blocks.
constexpr size_t kCopyBlock = 64 * 1024;

// Makes `path` and the folders above it that are missing.
void MakeFolders(FileSystem& files, const std::string& path) {
  // The search starts at 1 to pass a leading slash, which would give an empty name. "/a/b/c" makes
  // "/a", then "/a/b"; the whole path follows the loop. Folders already there are asked for too,
  // so MakeFolder has to accept them.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    files.MakeFolder(path.substr(0, slash));
  }
  files.MakeFolder(path);
}

// Copies the regular file `name` of `from` to `to` of `into`, whole or not
// at all: a temporary name, synced, then renamed.
void CopyOver(FileSystem& from, const std::string& name, FileSystem& into,
              const std::string& to) {
  std::unique_ptr<File> source = from.Open(name, OpenMode::kReadOwn);
  const std::string temp = to + ".taken";
  // A copy cut short may have left this name behind, and kCreateNew needs it free.
  into.Remove(temp);
  std::unique_ptr<File> copy = into.Open(temp, OpenMode::kCreateNew);
  for (std::string_view bytes = source->Read(kCopyBlock); !bytes.empty();
       bytes = source->Read(kCopyBlock)) {
    copy->Append(bytes.data(), bytes.size());
  }
  // The bytes are synced before the rename gives them their final name, and the directory after
  // it, so that the rename itself lasts.
  copy->Sync();
  copy->Close();
  source->Close();
  into.Rename(temp, to);
  into.SyncDirectory();
}

// Takes over what an earlier version kept beside the area for the reader
// whose files beside it are `beside` (and the log `beside_log`, for the
// report), when `own` has none of them yet.
void TakeOver(FileSystem& spool, FileSystem& own, const StateNames& beside,
              const std::string& beside_log) {
  // Inside its own folder a reader's files bear plain names: the folder already tells reader and
  // base apart.
  const StateNames here = StateNames::Of("", "");
  if (own.Exists(here.state) || own.Exists(kLogName)) return;
  const auto regular = [&](const std::string& name) {
    return spool.RegularFileSize(name).has_value();
  };
  if (!beside_log.empty() && regular(beside_log)) {
    CopyOver(spool, beside_log, own, kLogName);
  }
  // The state last: a run killed before it copies it again, with the log
  // it already has.
  if (regular(beside.state)) CopyOver(spool, beside.state, own, here.state);
}

}  // namespace

std::string StateFolderPath(Environment& environment, FileSystem& files) {
  const auto set = [&](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = environment.Get(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  std::string path;
  if (std::optional<std::string> state = set("MSGSCAN_STATE")) {
    path = *state;
  } else if (std::optional<std::string> xdg = set("XDG_STATE_HOME")) {
    path = *xdg + "/msgscan";
  } else if (std::optional<std::string> home = environment.UserHome()) {
    path = *home + "/.local/state/msgscan";
  } else if (environment.Superuser()) {
    path = "/var/lib/msgscan";
  } else {
    RunError error(kUsageStatus);
    error.words =
        "there is no folder for the areas' logs and states: set "
        "MSGSCAN_STATE or HOME";
    throw error;
  }
  // Callers append "/" and a name, so trailing slashes go: "/srv/state/" becomes "/srv/state". The
  // size test keeps "/" from becoming empty.
  if (!path.starts_with('/')) path = files.FolderPath() + "/" + path;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

std::string AreaMark(BaseKind kind, const std::string& real_path) {
  const std::string of = std::string(BaseKindName(kind)) + ":" + real_path;
  char mark[9];
  // The cast keeps the low bits of the 64-bit hash, and the zero padding keeps a small value at
  // eight digits, which with the ending zero fill `mark`.
  std::snprintf(mark, sizeof mark, "%08x",
                static_cast<unsigned>(XXH3_64bits(of.data(), of.size())));
  return mark;
}

std::string AreaFolderName(const Area& area, const std::string& real_path) {
  std::string tag = area.name;
  if (tag.empty()) {
    const size_t slash = real_path.rfind('/');
    tag = real_path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  if (tag.size() > kLongestTag) tag.resize(kLongestTag);
  // Each byte beyond ASCII becomes a '_' of its own, so the cut above may fall inside a character.
  // No slash survives, which keeps the name a single path part: "a/../b" gives "a_.._b".
  for (char& c : tag) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                      c == '_';
    if (!kept) c = '_';
  }
  // A name of dots alone would be the folder itself or its parent.
  if (tag.find_first_not_of('.') == std::string::npos) tag = "area";
  return tag + "-" + AreaMark(area.kind, real_path);
}

std::string AreaPathIn(FileSystem& folder, BaseKind kind,
                       const std::string& base_name) {
  if (kind == BaseKind::kMsg) return folder.FolderPath();
  return folder.FolderPath() + "/" + base_name;
}

std::string RealAreaPath(FileSystem& files, const std::string& path,
                         BaseKind kind) {
  if (kind == BaseKind::kMsg) {
    return AreaPathIn(*files.OpenFolder(path), kind, "");
  }
  // Only the base's folder is opened, so links are resolved there, while the base's name stays as
  // PlaceOf gives it.
  const BasePlace place = PlaceOf(path);
  return AreaPathIn(*files.OpenFolder(place.folder), kind, place.name);
}

std::optional<std::string> FindAreaFolder(FileSystem& files,
                                          const std::string& root,
                                          BaseKind kind,
                                          const std::string& real_path) {
  std::unique_ptr<FileSystem> states;
  try {
    states = files.OpenFolder(root);
  } catch (const RunError&) {
    // Any RunError from opening the root, whatever its cause, is taken as no folder.
    return std::nullopt;
  }
  const std::string mark = "-" + AreaMark(kind, real_path);
  std::unique_ptr<Directory> listing = states->OpenDirectory();
  std::string_view name;
  EntryType type;
  while (listing->Next(name, type)) {
    if (name.ends_with(mark)) return root + "/" + std::string(name);
  }
  return std::nullopt;
}

std::unique_ptr<FileSystem> OpenAreaState(FileSystem& spool,
                                          const std::string& root,
                                          const Area& area,
                                          const std::string& reader,
                                          const std::string& base_name) {
  // `root` should be absolute, since it is opened through `spool`, whose relative paths start at
  // the area's folder. Reader "json" gets a path such as "/srv/state/RU.FIDO-1a2b3c4d/json".
  std::string path =
      root + "/" +
      AreaFolderName(area, AreaPathIn(spool, area.kind, base_name));
  if (!reader.empty()) path += "/" + reader;
  MakeFolders(spool, path);
  return spool.OpenFolder(path);
}

void TakeOverEarlierFiles(FileSystem& spool, FileSystem& own,
                          const std::string& reader,
                          const std::string& base_name) {
  // Only the report, whose reader is empty, has a log to bring. Other readers pass an empty log
  // name, which TakeOver skips.
  TakeOver(spool, own, StateNames::Of(base_name, reader),
           reader.empty() ? (base_name.empty() ? std::string(kLogName)
                                               : base_name + "." + kLogName)
                          : std::string());
}

}  // namespace msgscan
