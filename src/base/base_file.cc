/*
 * Serves range-checked reads of a message base's files through a window in memory. Whatever At
 * cannot answer from the window comes to Refill, which checks it against the length taken at
 * opening, then loads. Reads outside that length raise damage; a short read raises BaseChanged.
 */
#include "base/base_file.h"

#include <algorithm>

namespace msgscan {

BaseFile::BaseFile(FileSystem& files, std::string name)
    : files_(files),
      file_(files.Open(name, OpenMode::kRead)),
      id_(file_->Id()),
      name_(std::move(name)) {
  length_ = file_->Length();
}

std::string_view BaseFile::Read(int64_t offset, int64_t n, std::string& into) {
  into.resize(static_cast<size_t>(n));
  const size_t got = file_->ReadAt(offset, into.data(), into.size());
  // The length was taken when the file was opened: it has been cut since.
  if (got < into.size()) throw BaseChanged(name_);
  return into;
}

std::string_view BaseFile::Refill(int64_t offset, int64_t n, const char* why) {
  // Subtracting, not adding offset and n, keeps a huge n from overflowing.
  if (offset < 0 || n < 0 || offset > length_ || n > length_ - offset) {
    Damaged(offset, why);
  }
  // Longer reads use their own buffer, so the window stays valid.
  if (n > kWindow) return Read(offset, n, large_);
  // Near the end the window shrinks: length 100000 and offset 90000 load 10000 bytes.
  const int64_t size = std::min(kWindow, length_ - offset);
  Read(offset, size, window_);
  window_at_ = offset;
  window_size_ = size;
  return std::string_view(window_).substr(0, n);
}

std::string_view BaseFile::Fresh(int64_t offset, int64_t n, const char* why) {
  Forget();
  return At(offset, n, why);
}

void BaseFile::Damaged(int64_t offset, const char* why) const {
  RunError error = FileError(
      kDamagedFile, name_ + " at byte " + std::to_string(offset), nullptr);
  error.about = why;
  throw error;
}

RunError BaseChanged(const std::string& name) {
  return FileError(kPermissionDenied, name, kBaseChanging);
}

// The binary search relies on Note having been called in ascending entry order.
const MessageDamage* SnapshotFaults::Of(size_t i) const {
  const auto it = std::lower_bound(
      faults_.begin(), faults_.end(), i,
      [](const auto& fault, size_t entry) { return fault.first < entry; });
  return it != faults_.end() && it->first == i ? &it->second : nullptr;
}

BaseFile* FirstReplaced(std::initializer_list<BaseFile*> files) {
  for (BaseFile* file : files) {
    if (file->Replaced()) return file;
  }
  return nullptr;
}

}  // namespace msgscan
