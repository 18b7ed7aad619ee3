// Feeds arbitrary bytes to the fidoconfig reader as a node's config and the
// files it includes: the input is cut into files at each line "#file". The
// config is the first; an include names the others by any path (each path
// is one of them, or missing). Reading gives areas and warnings, or fails
// with a RunError; the areas chosen and listed from them are well formed.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/areas.h"
#include "node/fidoconfig.h"
#include "platform/errno_map.h"
#include "text/run_error.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

std::vector<std::string> Files(std::string_view input) {
  constexpr std::string_view kCut = "\n#file\n";
  std::vector<std::string> files;
  while (true) {
    const size_t cut = input.find(kCut);
    files.emplace_back(input.substr(0, cut));
    if (cut == std::string_view::npos) return files;
    input.remove_prefix(cut + kCut.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> files =
      Files(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string config = "/fido/config";
  // Each path is one of the files (the same file by many paths, as links
  // and other spellings make it), or missing.
  auto read = [&](const std::string& path) -> msgscan::ConfigFile {
    const size_t which =
        path == config ? 0
                       : std::hash<std::string>{}(path) % (files.size() + 1);
    if (which == files.size()) throw msgscan::ErrnoError(ENOENT, path);
    return msgscan::ConfigFile{files[which], msgscan::FileId{1, which}};
  };
  auto variable = [](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return "/home/fido";
    if (name == "FIDO") return "[HOME]/fido";
    return std::nullopt;
  };
  try {
    const msgscan::NodeConfig node =
        msgscan::ReadFidoconfig(config, read, variable);
    for (const msgscan::ConfigArea& area : node.areas) {
      Check(!area.keyword.empty(), "an area without its keyword");
      Check(area.line > 0, "an area without its line");
    }
    for (const std::string& warning : node.warnings) {
      Check(!warning.empty(), "an empty warning");
    }
    const std::vector<msgscan::Area> areas = msgscan::SelectAreas(node, {"*"});
    Check(areas.size() == node.areas.size(), "an area lost by '*'");
    msgscan::ListAreas(areas);
    msgscan::SelectAreas(node, {"RU.*", "[a-"});
  } catch (const msgscan::RunError& error) {
    // A file that cannot be read, or a config the program cannot take: the
    // run would say so and stop.
    Check(!error.name.empty(), "an error that names no file");
  }
  return 0;
}
