#include "node/areas.h"

#include <fnmatch.h>

#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr const char* kConfigPlaces[] = {"/etc/fido/config",
                                         "/usr/local/etc/fido/config"};

bool Selected(const std::string& name, const std::vector<std::string>& globs) {
  if (globs.empty()) return true;
  for (const std::string& glob : globs) {
    if (::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

// Why `area` has no *.msg base to scan; empty when it has one.
std::string WhySkipped(const ConfigArea& area) {
  if (area.pass) return "a -pass area: no message base";
  if (EqualsIgnoringCase(area.path, "passthrough")) {
    return "a passthrough area: no message base";
  }
  if (area.base.empty() || area.base == "msg") return {};
  if (area.base == "squish") return "a Squish message base";
  if (area.base == "jam") return "a JAM message base";
  return "a message base of type " + area.base;
}

}  // namespace

std::vector<Area> SelectAreas(const NodeConfig& config,
                              const std::vector<std::string>& globs) {
  std::vector<Area> areas;
  for (const ConfigArea& area : config.areas) {
    if (!Selected(area.name, globs)) continue;
    areas.push_back(Area{area.name, area.path, WhySkipped(area)});
  }
  return areas;
}

std::string ListAreas(const std::vector<Area>& areas) {
  std::string out;
  for (const Area& area : areas) {
    out += area.skipped.empty() ? "scan  " : "skip  ";
    out += area.name + "  " + area.folder;
    if (!area.skipped.empty()) out += "  (" + area.skipped + ")";
    out += '\n';
  }
  return out;
}

std::string ConfigPath(const std::optional<std::string>& option,
                       const std::optional<std::string>& fidoconfig,
                       const std::function<bool(const std::string&)>& exists) {
  if (option && !option->empty()) return *option;
  if (fidoconfig && !fidoconfig->empty()) return *fidoconfig;
  for (const char* place : kConfigPlaces) {
    if (exists(place)) return place;
  }
  return kConfigPlaces[0];
}

}  // namespace msgscan
