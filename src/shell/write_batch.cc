#include "shell/write_batch.h"

#include <string_view>

namespace msgscan::shell {

void WriteBatch::Add(size_t index, AheadFile file) {
  Entry entry;
  entry.index = index;
  entry.failure = file.failure;
  bytes_ += file.size;
  entry.file = std::move(file);
  entries_.push_back(std::move(entry));
}

void WriteBatch::Write(FileAppender& destination,
                       const std::function<void(Entry&)>& done) {
  std::vector<std::string_view> pieces;
  pieces.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    if (entry.file.size > 0) pieces.push_back(entry.file.view());
  }
  const int64_t start = destination.appended();
  std::optional<RunError> write_failure;
  if (!pieces.empty()) {
    try {
      destination.AppendAll(pieces);
    } catch (const RunError& error) {
      write_failure = error;
    }
  }
  const int64_t written = destination.appended() - start;
  int64_t at = 0;  // where the entry's bytes begin in the write
  bool failed_here = false;
  for (Entry& entry : entries_) {
    const int64_t size = static_cast<int64_t>(entry.file.size);
    if (!write_failure || at + size <= written) {
      entry.appended = size;
    } else if (!failed_here) {
      // The file the write failed in: what of it got there, and why not
      // the rest.
      entry.appended = std::max<int64_t>(written - at, 0);
      entry.failure = write_failure;
      failed_here = true;
    } else if (size > 0) {
      // Those after it, each on its own, as their own copies would go.
      const int64_t before = destination.appended();
      try {
        const std::string_view piece = entry.file.view();
        destination.AppendAll(std::span(&piece, 1));
      } catch (const RunError& error) {
        entry.failure = error;
      }
      entry.appended = destination.appended() - before;
    }
    at += size;
  }
  for (Entry& entry : entries_) done(entry);
  entries_.clear();
  bytes_ = 0;
}

}  // namespace msgscan::shell
