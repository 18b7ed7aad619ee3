#ifndef MSGSCAN_SHELL_NAME_LIST_H_
#define MSGSCAN_SHELL_NAME_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace msgscan::shell {

// Bytes of one block of a NameList.
inline constexpr size_t kNameBlock = 64 * 1024;

// Names held compactly, for a directory of a million files: their bytes in
// blocks of kNameBlock, each behind one byte of its length, and one 32-bit
// reference per name. That is the name and 5 bytes more, and nothing is
// copied as the list grows.
class NameList {
 public:
  // Longest name the list holds (a file name's limit).
  static constexpr size_t kMaxName = 255;

  // Adds `name` (at most kMaxName bytes). Returns false, adding nothing,
  // once the list holds 4 GiB of names.
  bool Add(std::string_view name);

  size_t size() const { return refs_.size(); }
  std::string_view operator[](size_t i) const { return View(refs_[i]); }

  // Puts the names in the order of `less`.
  void Sort(bool (*less)(std::string_view, std::string_view));

 private:
  std::string_view View(uint32_t ref) const;

  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kNameBlock;  // bytes used in the last block
  std::vector<uint32_t> refs_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_NAME_LIST_H_
