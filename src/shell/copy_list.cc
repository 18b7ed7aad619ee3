// Files held whole are written in large writes of many files; a file too
// large to hold is read and written in pieces, after what came before it.
// Either way, a file whose bytes did not all get there is cut back out of
// the destination, and the files after it are written one at a time, each
// as its own copy would go, so that every file has the outcome that one
// copy after another gives.
#include "shell/copy_list.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/met_files.h"
#include "shell/read_ahead.h"

namespace msgscan::shell {

namespace {

// Files read and waiting to be written.
class Pending {
 public:
  Pending(FileAppender& destination, ReadAhead& ahead,
          const std::function<void(const CopyOutcome&)>& done)
      : destination_(destination), ahead_(ahead), done_(done) {}

  void Add(size_t index, AheadFile file, bool met_before) {
    bytes_ += file.size;
    entries_.push_back(Entry{index, std::move(file), met_before});
  }
  size_t bytes() const { return bytes_; }

  // Writes what is pending, then tells each outcome in order.
  void Write() {
    std::vector<std::string_view> pieces;
    pieces.reserve(entries_.size());
    for (const Entry& entry : entries_) {
      if (entry.copies()) pieces.push_back(entry.file.view());
    }
    const int64_t start = destination_.appended();
    const std::optional<RunError> write_failure = Append(pieces);
    const int64_t written = destination_.appended() - start;
    int64_t at = 0;  // where the entry's bytes begin in the write
    bool after_failure = false;
    for (const Entry& entry : entries_) {
      CopyOutcome outcome;
      outcome.index = entry.index;
      outcome.failure = entry.file.failure;
      outcome.met_before = entry.met_before;
      if (!outcome.failure && !entry.met_before) {
        const int64_t size = static_cast<int64_t>(entry.file.size);
        if (!write_failure || at + size <= written) {
          outcome.appended = size;
        } else if (!after_failure) {
          // The file the write failed in.
          destination_.CutBack(start + at);
          outcome.failure = write_failure;
          after_failure = true;
        } else if (size > 0) {
          // Those after it, each on its own.
          const std::string_view piece = entry.file.view();
          const int64_t before = destination_.appended();
          outcome.failure = Append(std::span(&piece, 1));
          if (outcome.failure) {
            destination_.CutBack(before);
          } else {
            outcome.appended = size;
          }
        }
        at += size;
      }
      outcomes_.push_back(std::move(outcome));
    }
    ahead_.GiveBack(bytes_);
    entries_.clear();
    bytes_ = 0;
    for (const CopyOutcome& outcome : outcomes_) done_(outcome);
    outcomes_.clear();
  }

  // Copies the large file `name` in pieces, after what is pending.
  void CopyLarge(size_t index, const std::string& name, FileSystem& files) {
    Write();
    CopyOutcome outcome;
    outcome.index = index;
    const int64_t before = destination_.appended();
    try {
      std::unique_ptr<File> from = files.Open(name, OpenMode::kReadMessage);
      destination_.CheckNotItself(from->Id(), name);
      if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kCopyBlock);
      const int64_t length = from->Length();
      int64_t offset = 0;
      while (offset < length) {
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(length - offset, kCopyBlock));
        const size_t got = from->ReadAt(offset, block_.get(), want);
        if (got == 0) break;  // the file shrank
        const std::string_view piece(block_.get(), got);
        destination_.AppendAll(std::span(&piece, 1));
        offset += static_cast<int64_t>(got);
      }
      try {
        from->Close();
      } catch (const RunError&) {
        // Every byte is copied.
      }
      outcome.appended = destination_.appended() - before;
    } catch (const RunError& error) {
      destination_.CutBack(before);
      outcome.failure = error;
    }
    done_(outcome);
  }

 private:
  struct Entry {
    size_t index;
    AheadFile file;
    bool met_before;
    bool copies() const {
      return !file.failure && !met_before && file.size > 0;
    }
  };

  // Appends `pieces`; the failure, if the write failed.
  std::optional<RunError> Append(std::span<const std::string_view> pieces) {
    if (pieces.empty()) return std::nullopt;
    try {
      destination_.AppendAll(pieces);
    } catch (const RunError& error) {
      return error;
    }
    return std::nullopt;
  }

  FileAppender& destination_;
  ReadAhead& ahead_;
  const std::function<void(const CopyOutcome&)>& done_;
  std::vector<Entry> entries_;
  std::vector<CopyOutcome> outcomes_;
  size_t bytes_ = 0;
  std::unique_ptr<char[]> block_;
};

}  // namespace

void CopyList(FileSystem& files, const CopyReaders& readers,
              FileAppender& destination, const NameList& names, StopFlag& stop,
              const std::function<void(const CopyOutcome&)>& done) {
  // Each reader holds one file open at a time: there are never more of
  // them than descriptors to spare.
  const int spare = std::max(0, files.FreeDescriptors() - kKeptDescriptors);
  const int start = readers.threads ? std::clamp(readers.readers, 0, spare) : 0;
  const int most = start > 0 ? std::min(kMaxWaitingReaders, spare) : 0;
  ReadAhead ahead(files, readers.threads, names, start, most);
  Pending pending(destination, ahead, done);
  MetFiles met(files, names);
  for (size_t i = 0; i < names.size() && stop.Signal() == 0; ++i) {
    AheadFile file = ahead.Take(i);
    const bool met_before = !file.failure && met.MetBefore(file.id, i);
    if (file.large && !file.failure && !met_before) {
      pending.CopyLarge(i, std::string(names[i]), files);
      continue;
    }
    if (!file.failure) {
      try {
        destination.CheckNotItself(file.id, names[i]);
      } catch (const RunError& error) {
        file.failure = error;
      }
    }
    pending.Add(i, std::move(file), met_before);
    if (pending.bytes() >= kLargeWrite) pending.Write();
  }
  pending.Write();
}

}  // namespace msgscan::shell
