/*
 * Turns a path from the user into a kind of message area and a name, and opens the reader for that
 * kind. AreaNamedBy strips a base file's ending, since BaseFileName and the JAM opener add endings
 * of their own.
 */
#include "base/message_base.h"

#include "base/jam.h"
#include "base/packet.h"
#include "base/squish.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

struct Ending {
  std::string_view ending;
  BaseKind kind;
};

constexpr Ending kEndings[] = {
    {".jhr", BaseKind::kJam},    {".jdt", BaseKind::kJam},
    {".jdx", BaseKind::kJam},    {".jlr", BaseKind::kJam},
    {".sqd", BaseKind::kSquish}, {".sqi", BaseKind::kSquish},
    {".sql", BaseKind::kSquish},
};

}  // namespace

BasePlace PlaceOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // A slash at 0 is the root itself: "/ru.fido" gives "/" and "ru.fido", where substr(0, 0) would
  // leave the folder empty.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

NamedArea AreaNamedBy(FileSystem& files, const std::string& path) {
  // A packet is named by its file, its ending in any case.
  if (EndsWithIgnoringCase(path, ".pkt") && files.Exists(path)) {
    return {BaseKind::kPacket, path};
  }
  for (const Ending& e : kEndings) {
    // Strictly longer, so a file called just ".jhr" never yields an empty base name; "area.jdx"
    // gives "area". Unlike ".pkt", case counts here.
    if (path.size() > e.ending.size() &&
        path.compare(path.size() - e.ending.size(), e.ending.size(),
                     e.ending) == 0 &&
        files.Exists(path)) {
      return {e.kind, path.substr(0, path.size() - e.ending.size())};
    }
  }
  // JAM wins when both bases exist.
  if (files.Exists(path + ".jhr")) return {BaseKind::kJam, path};
  if (files.Exists(path + ".sqd")) return {BaseKind::kSquish, path};
  // Not checked: a path that does not exist also ends up here.
  return {BaseKind::kMsg, path};
}

std::string BaseFileName(BaseKind kind, const std::string& name) {
  if (kind == BaseKind::kPacket) return name;
  return name + (kind == BaseKind::kJam ? ".jhr" : ".sqd");
}

std::unique_ptr<MessageBase> OpenMessageBase(BaseKind kind, FileSystem& files,
                                             const std::string& name,
                                             Clock* clock) {
  if (kind == BaseKind::kJam) return OpenJamBase(files, name, clock);
  if (kind == BaseKind::kPacket) return OpenPacket(files, name);
  // Any other kind is taken for Squish, so callers must keep kMsg out.
  return OpenSquishBase(files, name, clock);
}

}  // namespace msgscan
