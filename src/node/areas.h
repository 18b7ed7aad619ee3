#ifndef MSGSCAN_NODE_AREAS_H_
#define MSGSCAN_NODE_AREAS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "node/fidoconfig.h"
#include "scan/run_options.h"

namespace msgscan {

// The areas of `config` whose names match one of `globs` (shell patterns,
// any case; every area when there are none), in the order of the config.
// An area is scanned when its message base is *.msg (-b msg in any case,
// or none named, fidoconfig's own default), JAM or Squish; other kinds,
// passthrough paths and -pass areas are skipped, and say why.
//
// With `echo_only` (the statistics, which are posted), the netmail, bad,
// dupe and local areas are left out unless a pattern matches one by name,
// and their names are added to `echo_only`.
std::vector<Area> SelectAreas(const NodeConfig& config,
                              const std::vector<std::string>& globs,
                              std::vector<std::string>* echo_only = nullptr);

// The areas of `config` whose names match one of `globs` (shell patterns,
// any case) are chosen (every area when there are no such patterns), less
// those that a "!GLOB" matches.

// The `globs` that match no area of `config` ("!GLOB"s left out).
std::vector<std::string> UnmatchedGlobs(const NodeConfig& config,
                                        const std::vector<std::string>& globs);

// When `glob` matches areas of `config` but none that is scanned: those it
// matches, each with why it is skipped ("R50.SYSOP (a passthrough area: no
// message base)").
std::optional<std::string> OnlySkippedBy(const NodeConfig& config,
                                         const std::string& glob);

// What --list-areas prints: a line for each area, "scan", "skip" or
// "missing" (for a folder that `missing` says cannot be had, and why), its
// name and folder, in columns, and why it is skipped or missing, or the
// kind of base it is scanned as when that is not a folder, or that the
// tosser has not made it yet (`not_yet`).
std::string ListAreas(const std::vector<Area>& areas,
                      const std::vector<std::string>& missing = {},
                      const std::vector<bool>& not_yet = {});

// The config to read: `option` (from --areas=CONFIG), else $FIDOCONFIG,
// else the first of /etc/fido/config and /usr/local/etc/fido/config that
// `exists`, else the first of them.
std::string ConfigPath(const std::optional<std::string>& option,
                       const std::optional<std::string>& fidoconfig,
                       const std::function<bool(const std::string&)>& exists);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_AREAS_H_
