#include "node/areas.h"

#include <algorithm>

#include "base/message_base.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr const char* kConfigPlaces[] = {"/etc/fido/config",
                                         "/usr/local/etc/fido/config"};

// A "!GLOB" leaves the areas it matches out.
bool Excludes(const std::string& glob) { return glob.starts_with("!"); }

// Whether `name` is one of the areas `globs` select: one that a pattern
// matches (every one when there is no pattern but exclusions), and that no
// exclusion matches.
bool Selected(const std::string& name, const std::vector<std::string>& globs) {
  bool chosen = true;
  for (const std::string& glob : globs) {
    if (Excludes(glob)) {
      if (MatchesGlob(glob.substr(1), name)) return false;
    } else if (chosen) {
      chosen = false;  // patterns to match: one must
    }
  }
  if (chosen) return true;
  for (const std::string& glob : globs) {
    if (!Excludes(glob) && MatchesGlob(glob, name)) return true;
  }
  return false;
}

// What the list says of an area's base when it is not a folder ("a JAM
// message base").
std::string KindWords(BaseKind kind, const std::string& unread) {
  if (!unread.empty()) return "a message base of type " + unread;
  if (kind == BaseKind::kSquish) return "a Squish message base";
  if (kind == BaseKind::kJam) return "a JAM message base";
  if (kind == BaseKind::kPacket) return "a packet";
  return {};
}

// Why `area` has no base to scan; empty when it has one.
std::string WhySkipped(const ConfigArea& area) {
  if (area.pass) return "a -pass area: no message base";
  if (EqualsIgnoringCase(area.path, "passthrough")) {
    return "a passthrough area: no message base";
  }
  if (area.unread_base.empty()) return {};
  return KindWords(area.base, area.unread_base);
}

}  // namespace

std::vector<Area> SelectAreas(const NodeConfig& config,
                              const std::vector<std::string>& globs,
                              std::vector<std::string>* echo_only) {
  std::vector<Area> areas;
  for (const ConfigArea& area : config.areas) {
    if (!Selected(area.name, globs)) continue;
    // Netmail, bad, dupe and local areas are private: under `echo_only`
    // only a pattern that matches one by name takes it in.
    if (echo_only && area.keyword != "EchoArea" &&
        std::none_of(globs.begin(), globs.end(), [&](const std::string& g) {
          return !Excludes(g) && MatchesGlob(g, area.name);
        })) {
      echo_only->push_back(area.name);
      continue;
    }
    areas.push_back(Area{.name = area.name,
                         .path = area.path,
                         .kind = area.base,
                         .unread_kind = area.unread_base,
                         .skipped = WhySkipped(area),
                         .netmail = area.keyword == "NetmailArea",
                         .description = area.description});
  }
  return areas;
}

std::vector<std::string> UnmatchedGlobs(const NodeConfig& config,
                                        const std::vector<std::string>& globs) {
  std::vector<std::string> unmatched;
  for (const std::string& glob : globs) {
    if (Excludes(glob)) continue;
    const bool matched = std::any_of(
        config.areas.begin(), config.areas.end(),
        [&](const ConfigArea& area) { return MatchesGlob(glob, area.name); });
    if (!matched) unmatched.push_back(glob);
  }
  return unmatched;
}

std::optional<std::string> OnlySkippedBy(const NodeConfig& config,
                                         const std::string& glob) {
  if (Excludes(glob)) return std::nullopt;
  std::string skipped;
  for (const ConfigArea& area : config.areas) {
    if (!MatchesGlob(glob, area.name)) continue;
    const std::string why = WhySkipped(area);
    if (why.empty()) return std::nullopt;  // one is scanned
    if (!skipped.empty()) skipped += ", ";
    skipped += area.name + " (" + why + ")";
  }
  if (skipped.empty()) return std::nullopt;
  return skipped;
}

namespace {

// What --list-areas says of the `i`th area, scanned or not.
struct ListedArea {
  const char* verb;
  std::string why;
};
ListedArea Listed(const std::vector<Area>& areas,
                  const std::vector<std::string>& missing,
                  const std::vector<bool>& not_yet, size_t i) {
  const Area& area = areas[i];
  const bool later = i < not_yet.size() && not_yet[i];
  const std::string& gone = i < missing.size() ? missing[i] : std::string();
  if (!area.skipped.empty()) return {"skip     ", area.skipped};
  if (later) return {"scan     ", "not created yet"};
  if (!gone.empty()) return {"missing  ", gone};
  return {"scan     ", std::string(KindWords(area.kind, area.unread_kind))};
}

}  // namespace

std::string ListAreas(const std::vector<Area>& areas,
                      const std::vector<std::string>& missing,
                      const std::vector<bool>& not_yet) {
  // The rows fit a mail's 79 columns: the reasons stand in a column where
  // that fits, else each after its path, else on a line of its own under
  // it; only a name or a path longer than a line is ever broken (by the
  // terminal).
  constexpr size_t kWidth = 79;
  std::vector<ListedArea> listed;
  size_t name_width = 0;
  size_t folder_width = 0;
  size_t why_width = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    listed.push_back(Listed(areas, missing, not_yet, i));
    name_width = std::max(name_width, areas[i].name.size());
    if (listed[i].why.empty()) continue;
    folder_width = std::max(folder_width, areas[i].path.size());
    why_width = std::max(why_width, listed[i].why.size() + 4);
  }
  const size_t path_at = 9 + name_width + 2;
  const bool aligned = path_at + folder_width + why_width <= kWidth;
  std::string out;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    std::string line = listed[i].verb + area.name +
                       std::string(name_width - area.name.size(), ' ') + "  " +
                       area.path;
    if (!listed[i].why.empty()) {
      const std::string said = "(" + listed[i].why + ")";
      if (aligned) {
        line += std::string(folder_width - area.path.size(), ' ') + "  ";
      } else if (line.size() + 2 + said.size() <= kWidth) {
        line += "  ";
      } else {
        line += "\n" + std::string(std::min(path_at, kWidth / 2), ' ');
      }
      line += said;
    }
    out += line + '\n';
  }
  return out;
}

std::string ConfigPath(const std::optional<std::string>& option,
                       const std::optional<std::string>& fidoconfig,
                       const std::function<bool(const std::string&)>& exists) {
  // An empty option or variable counts as not given. A path that is given is returned without
  // asking `exists`, so a mistyped one is not silently replaced by a default.
  if (option && !option->empty()) return *option;
  if (fidoconfig && !fidoconfig->empty()) return *fidoconfig;
  for (const char* place : kConfigPlaces) {
    if (exists(place)) return place;
  }
  return kConfigPlaces[0];
}

}  // namespace msgscan
