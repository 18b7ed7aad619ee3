#ifndef MSGSCAN_NODE_AREAS_H_
#define MSGSCAN_NODE_AREAS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "node/fidoconfig.h"

namespace msgscan {

// One area of a run: a folder of stored messages.
struct Area {
  std::string name;    // the config's name; empty for a folder given
  std::string folder;  // as the config or the command line gives it
  // Why it is not scanned; empty when it is.
  std::string skipped;

  // What the area's title line and the summary call it.
  std::string Title() const {
    return name.empty() ? folder : name + " (" + folder + ")";
  }
};

// The areas of `config` whose names match one of `globs` (shell patterns,
// any case; every area when there are none), in the order of the config.
// An area is scanned when its message base is *.msg (-b msg in any case,
// or none named, fidoconfig's own default); Squish and JAM areas,
// passthrough paths and -pass areas are skipped, and say why.
std::vector<Area> SelectAreas(const NodeConfig& config,
                              const std::vector<std::string>& globs);

// What --list-areas prints: a line for each area, "scan" or "skip", its
// name and folder, and why it is skipped.
std::string ListAreas(const std::vector<Area>& areas);

// The config to read: `option` (from --areas=CONFIG), else $FIDOCONFIG,
// else the first of /etc/fido/config and /usr/local/etc/fido/config that
// `exists`, else the first of them.
std::string ConfigPath(const std::optional<std::string>& option,
                       const std::optional<std::string>& fidoconfig,
                       const std::function<bool(const std::string&)>& exists);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_AREAS_H_
