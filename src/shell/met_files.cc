/*
 * Records each file identity at its first meeting in an open-addressed table sized once from the
 * listing. Only when a key comes up again are the two names looked up anew, to tell a rename from
 * two links.
 */
#include "shell/met_files.h"

#include <string>
#include <string_view>

namespace msgscan::shell {

MetFiles::MetFiles(FileSystem& files, const NameList& names)
    : files_(files),
      names_(names),
      keys_(names.size() + names.size() * 3 / 7 + 1, 0),
      first_(keys_.size()) {}

uint64_t MetFiles::Key(const FileId& id) {
  // splitmix64's finaliser over both numbers.
  uint64_t x = id.inode * 0x9E3779B97F4A7C15ull ^ id.device;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x == 0 ? 1 : x;
}

bool MetFiles::MetBefore(const FileId& id, size_t i) {
  const uint64_t key = Key(id);
  size_t slot = static_cast<size_t>(
      (static_cast<unsigned __int128>(key) * keys_.size()) >> 64);
  // Ends at a free slot at the latest: seven names get 7 + 3 + 1 = 11 slots, so the table cannot
  // fill.
  while (keys_[slot] != 0 && keys_[slot] != key) {
    if (++slot == keys_.size()) slot = 0;
  }
  if (keys_[slot] == 0) {
    keys_[slot] = key;
    first_[slot] = static_cast<uint32_t>(i);
    return false;
  }
  for (const std::string_view name : {names_[first_[slot]], names_[i]}) {
    if (files_.FileIdOf(std::string(name)) != id) return true;
  }
  return false;
}

}  // namespace msgscan::shell
