/*
 * Packs names into blocks that never move and finds each by a reference made of block number and
 * offset. Add writes the bytes and View decodes the reference. Sort reorders references alone, so
 * views stay valid while indexes change.
 */
#include "shell/name_list.h"

#include <algorithm>
#include <cstring>

namespace msgscan::shell {

namespace {

constexpr int kBlockBits = 16;
static_assert(kNameBlock == size_t{1} << kBlockBits);
constexpr size_t kMaxBlocks = size_t{1} << (32 - kBlockBits);

}  // namespace

bool NameList::Add(std::string_view name) {
  name = name.substr(0, kMaxName);
  // used_ starts at kNameBlock, so the first call opens a block. No name straddles two.
  if (used_ + 1 + name.size() > kNameBlock) {
    if (blocks_.size() == kMaxBlocks) return false;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kNameBlock));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  at[0] = static_cast<char>(name.size());
  std::memcpy(at + 1, name.data(), name.size());
  if (refs_.size() == refs_.capacity()) {
    // Grow by a quarter: the references are most of the memory a listing
    // costs besides the names.
    refs_.reserve(refs_.capacity() + refs_.capacity() / 4 + 1024);
  }
  // Block 2, offset 10 gives 2 << 16 | 10 = 131082.
  refs_.push_back(
      static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits | used_));
  used_ += 1 + name.size();
  return true;
}

std::string_view NameList::View(uint32_t ref) const {
  const char* at = blocks_[ref >> kBlockBits].get() + (ref & (kNameBlock - 1));
  // Unsigned, or a length of 200 would turn negative where char is signed.
  return std::string_view(at + 1, static_cast<unsigned char>(at[0]));
}

void NameList::Sort(bool (*less)(std::string_view, std::string_view)) {
  std::sort(refs_.begin(), refs_.end(),
            [&](uint32_t a, uint32_t b) { return less(View(a), View(b)); });
}

}  // namespace msgscan::shell
