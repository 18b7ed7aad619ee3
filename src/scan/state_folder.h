#ifndef MSGSCAN_SCAN_STATE_FOLDER_H_
#define MSGSCAN_SCAN_STATE_FOLDER_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "scan/run_options.h"
#include "text/base_kind.h"

namespace msgscan {

// Where the runs of areas (a node's, or folders and bases named on the
// command line) keep their own files, outside the tosser's spool:
// MSGSCAN_STATE, else $XDG_STATE_HOME/msgscan, else
// $HOME/.local/state/msgscan, and for the superuser without a home
// /var/lib/msgscan. A relative setting is taken from the current folder
// (`files`). Raises a usage error (status 2) where none can be had.
std::string StateFolderPath(Environment& environment, FileSystem& files);

// What tells an area's folder in the state folder from the others: eight
// hex digits of a hash of the area's kind and `real_path` (where its
// messages lie, links resolved; a base's path without its files' endings).
std::string AreaMark(BaseKind kind, const std::string& real_path);

// The name of `area`'s folder there: its tag (or the last part of its
// path) as a file name, '-', and its mark, so that a person finds it and
// two areas of one tag keep apart: "RU.FIDO-1a2b3c4d".
std::string AreaFolderName(const Area& area, const std::string& real_path);

// The real path of the area of `kind` whose messages lie in `folder`, as
// an area's mark takes it: the folder's path, and for a base its name
// `base_name` there.
std::string AreaPathIn(FileSystem& folder, BaseKind kind,
                       const std::string& base_name);

// The absolute path of `path` (relative to `files`' folder, or absolute),
// its links resolved, as an area's mark takes it: for a base, its folder's
// path and its name there.
std::string RealAreaPath(FileSystem& files, const std::string& path,
                         BaseKind kind);

// The path of the folder of `root` that the area of `kind` at `real_path`
// has, whatever its tag; none when it has none (or `root` is not there).
std::optional<std::string> FindAreaFolder(FileSystem& files,
                                          const std::string& root,
                                          BaseKind kind,
                                          const std::string& real_path);

// The folder of `root` where the run of `area` keeps its own files for
// the reader `reader` (empty: the report, in the area's folder; another
// in a folder of its name below it): made when missing. `spool` is the
// folder of the area's messages, and `base_name` a base's name there.
std::unique_ptr<FileSystem> OpenAreaState(FileSystem& spool,
                                          const std::string& root,
                                          const Area& area,
                                          const std::string& reader,
                                          const std::string& base_name);

// Where `own` (the reader's folder, locked) holds none of its files yet,
// copies in those that an earlier version kept beside the area in
// `spool` (the log, the state), so that the first run knows every
// message it knew there; they are left where they are.
void TakeOverEarlierFiles(FileSystem& spool, FileSystem& own,
                          const std::string& reader,
                          const std::string& base_name);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_STATE_FOLDER_H_
