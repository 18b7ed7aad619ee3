#ifndef MSGSCAN_BASE_BASE_FILE_H_
#define MSGSCAN_BASE_BASE_FILE_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "source/message.h"
#include "text/run_error.h"

namespace msgscan {

// Index entries past the end of the file they point into, one after
// another at the index's end, that a writer may be adding at once: more in
// a row are the index's damage.
inline constexpr size_t kMostAdded = 64;

// What a base that changed while it was read says.
inline constexpr char kBaseChanging[] = "the tosser is writing it; try again";

// What both kinds of base say of the same damage.
inline constexpr char kShortHeader[] =
    "is damaged: it is too short for its header";
inline constexpr char kTornIndex[] =
    "is damaged: it ends inside an index entry";

// One file of a message base, opened to be read in place, never written:
// its length is taken when it is opened, and every read must lie within
// it. Reads go through a window, so that the messages read one after
// another cost one read of the system per window.
class BaseFile {
 public:
  BaseFile(FileSystem& files, std::string name);

  const std::string& name() const { return name_; }
  int64_t length() const { return length_; }
  // Whether its name now leads to another file than the one opened, or to
  // none: a packer renames a new base's files over the old ones, one by
  // one.
  bool Replaced() const { return files_.FileIdOf(name_) != id_; }

  // The `n` bytes at `offset`. Bytes past the length are damage, raised
  // with `why` (see Damaged); a file cut short since it was opened is a
  // base being written. The bytes stay valid until the next call.
  std::string_view At(int64_t offset, int64_t n, const char* why) {
    // Most reads lie in the window: those cost no call.
    if (offset >= window_at_ && n >= 0 &&
        n <= window_at_ + window_size_ - offset) {
      return std::string_view(window_).substr(offset - window_at_, n);
    }
    return Refill(offset, n, why);
  }
  // The same, read now, past the window.
  std::string_view Fresh(int64_t offset, int64_t n, const char* why);
  // Forgets the window, so that the next reads are made now.
  void Forget() { window_size_ = 0; }

  // The error of damage at `offset`: "NAME at byte OFFSET `why`".
  [[noreturn]] void Damaged(int64_t offset, const char* why) const;

  // A file read whole that does not close well has lost nothing: that is
  // no failure.
  void Close() {
    try {
      file_->Close();
    } catch (const RunError&) {
    }
  }

 private:
  static constexpr int64_t kWindow = 64 * 1024;

  std::string_view Read(int64_t offset, int64_t n, std::string& into);
  // At, for bytes that do not lie in the window.
  std::string_view Refill(int64_t offset, int64_t n, const char* why);

  FileSystem& files_;
  std::unique_ptr<File> file_;
  FileId id_;
  std::string name_;
  int64_t length_ = 0;
  std::string window_;
  int64_t window_at_ = 0;
  int64_t window_size_ = 0;
  std::string large_;  // a read longer than the window
};

// The error of a base that changed while it was read, naming `name`.
RunError BaseChanged(const std::string& name);

// A snapshot of files that are not one generation: false, to be taken
// again, or the `last` time, BaseChanged naming `file`.
inline bool NotOneGeneration(bool last, const std::string& file) {
  if (last) throw BaseChanged(file);
  return false;
}

// The messages a snapshot found damaged, by their index entries, looked at
// in the index's order. One damaged message between sound ones is that
// message's damage; two in a row are no damage but files of two
// generations (a packer's renames half done, an old index read through a
// new header file) or a writer at work.
class SnapshotFaults {
 public:
  void Clear() {
    faults_.clear();
    last_faulty_ = false;
  }
  // Notes the fault of the next entry looked at, the `i`th (none when
  // `fault.why` is null); false when the entry before it was faulty too.
  bool Note(size_t i, const MessageDamage& fault) {
    const bool after_fault = last_faulty_;
    last_faulty_ = fault.why != nullptr;
    if (!last_faulty_) return true;
    faults_.emplace_back(i, fault);
    return !after_fault;
  }
  // The fault of the last entry looked at, if it had one.
  const MessageDamage* Last() const {
    return last_faulty_ ? &faults_.back().second : nullptr;
  }
  // The fault of the `i`th entry; null when it is sound.
  const MessageDamage* Of(size_t i) const;

 private:
  std::vector<std::pair<size_t, MessageDamage>> faults_;  // by entry
  bool last_faulty_ = false;
};

// The first of `files` whose name leads to another file than the one
// opened; null when none does.
BaseFile* FirstReplaced(std::initializer_list<BaseFile*> files);

// The pauses before the second, third and fourth snapshot: a writer's step
// takes its time, so the attempts are spread over a few hundred
// milliseconds, not made back to back.
inline constexpr int kSnapshotPauses[] = {10, 40, 150};

// Takes a base's snapshot: `take(last)` is called until it returns true,
// at most four times (the first read and three more, each after a pause of
// `clock`, when there is one), with `last` on the final one; when none
// holds, BaseChanged(`name`) is raised.
template <typename Take>
void SnapshotUntilSteady(Take take, const std::string& name, Clock* clock) {
  constexpr int kAttempts = 4;
  for (int attempt = 1; !take(attempt == kAttempts); ++attempt) {
    if (attempt == kAttempts) throw BaseChanged(name);
    if (clock) clock->Pause(kSnapshotPauses[attempt - 1]);
  }
}

}  // namespace msgscan

#endif  // MSGSCAN_BASE_BASE_FILE_H_
