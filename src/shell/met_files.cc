#include "shell/met_files.h"

#include <string>
#include <string_view>

namespace msgscan::shell {

bool MetFiles::MetBefore(const FileId& id, size_t i) {
  const auto [met, first] = met_.try_emplace(id, static_cast<uint32_t>(i));
  if (first) return false;
  for (const std::string_view name : {names_[met->second], names_[i]}) {
    if (files_.FileIdOf(std::string(name)) != id) return true;
  }
  return false;
}

}  // namespace msgscan::shell
