/*
 * Computes a folder's listing stamp on a second thread, with Take collecting the result or
 * computing it itself when there is none.
 */
#include "shell/stamp_ahead.h"

#include <new>
#include <utility>

#include "shell/listing.h"

namespace msgscan::shell {

// Starts the thread in the body, once the members Work uses exist.
StampAhead::StampAhead(FileSystem& files, ThreadStarter* threads,
                       std::string pattern)
    : files_(files), pattern_(std::move(pattern)) {
  if (threads) thread_ = threads->Start([this] { Work(); });
}

StampAhead::~StampAhead() { thread_.reset(); }

void StampAhead::Work() {
  std::optional<uint64_t> stamp;
  std::optional<RunError> failure;
  try {
    stamp = ListingStamp(*files_.OpenDirectory(), pattern_);
  } catch (const RunError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    // Left to the caller's thread, which reads the folder again.
  }
  MutexLock lock(mutex_);
  stamp_ = stamp;
  failure_ = std::move(failure);
}

uint64_t StampAhead::Take() {
  // Waits for Work to finish, so its outcome is stored before it is looked at.
  thread_.reset();
  {
    MutexLock lock(mutex_);
    if (failure_) throw *failure_;
    if (stamp_) return *stamp_;
  }
  // Reached when no thread started or Work ran out of memory.
  return ListingStamp(*files_.OpenDirectory(), pattern_);
}

}  // namespace msgscan::shell
