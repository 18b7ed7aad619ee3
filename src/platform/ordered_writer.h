#ifndef MSGSCAN_PLATFORM_ORDERED_WRITER_H_
#define MSGSCAN_PLATFORM_ORDERED_WRITER_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mutex.h"
#include "platform/threads.h"

namespace msgscan {

// Writes blocks in the order they are handed over, on a thread of its own
// (or on the caller's, where no thread starts), so that the caller goes on
// while the system takes its time. It decides nothing. The first write that
// fails (returns false or throws) is kept with the note its block was handed
// over with, the blocks after it are dropped unwritten, and the owner meets
// it at its next hand-over or Drain, as a well-known embedded key-value
// store meets its background errors.
//
// Made for a few large blocks (a terminal's): each hand-over wakes the
// writer. Many small ones would pay a wakeup of the other thread for every
// few, which is why the log writes its buffers in runs instead.
//
// `Note` is what the owner notes of the moment a block was handed over.
template <typename Note>
class OrderedWriter {
 public:
  // Writes one block, on the writer's thread: true when it went out.
  using Write = std::function<bool(std::string& block)>;
  struct Failure {
    Note note;
    std::exception_ptr error;  // null where the write returned false
  };

  // At most `most` blocks are handed over and not yet written. Every
  // block's storage is made `room` bytes large here, so that what a
  // hand-over gives back has that room: the owner needs no allocation to
  // fill it.
  OrderedWriter(ThreadStarter& threads, size_t most, Write write,
                size_t room = 0)
      : most_(std::max<size_t>(1, most)), write_(std::move(write)) {
    {
      MutexLock lock(mutex_);
      slots_.resize(most_);
      for (Block& slot : slots_) slot.bytes.reserve(room);
    }
    thread_ = threads.Start([this] { Work(); });
  }
  // Writes what was handed over, then ends the thread.
  ~OrderedWriter() {
    {
      MutexLock lock(mutex_);
      closing_ = true;
    }
    work_.notify_one();
    thread_.reset();
  }
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // Hands `block` over to be written, taking its bytes. It is left empty,
  // with the storage of a block written before, so that handing blocks
  // over allocates nothing. Returns false, taking nothing, once the owner
  // has met a failed write.
  bool Hand(std::string& block, const Note& note) EXCLUDES(mutex_) {
    if (!thread_) return WriteHere(block, note);
    if (failed_) return false;
    MutexLock lock(mutex_);
    while (count_ == most_ && !failure_) {
      waiting_ = true;
      lock.Wait(done_);
    }
    waiting_ = false;
    if (failure_) {
      failed_ = true;
      block.clear();
      return false;
    }
    // The slot's storage, of a block written before, comes back.
    Block& slot = slots_[(first_ + count_) % most_];
    slot.bytes.swap(block);
    slot.note = note;
    block.clear();
    ++count_;
    const bool wake = idle_;
    lock.Unlock();
    if (wake) work_.notify_one();
    return true;
  }

  // Waits until every block handed over is written, or dropped after a
  // failure. Returns false once a write has failed.
  bool Drain() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    waiting_ = true;
    if (idle_) work_.notify_one();
    while (count_ > 0) lock.Wait(done_);
    waiting_ = false;
    failed_ = failure_.has_value();
    return !failed_;
  }

  // The write that failed, once Hand or Drain said so.
  std::optional<Failure> failure() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return failure_;
  }

 private:
  struct Block {
    std::string bytes;
    Note note{};
  };

  // Where no thread started: the same rule, at once.
  bool WriteHere(std::string& block, const Note& note) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (failure_) return false;
    lock.Unlock();
    std::optional<Failure> failed = TryWrite(block, note);
    block.clear();
    if (!failed) return true;
    lock.Lock();
    failure_ = std::move(failed);
    return false;
  }

  std::optional<Failure> TryWrite(std::string& block, const Note& note) {
    try {
      if (write_(block)) return std::nullopt;
      return Failure{note, nullptr};
    } catch (...) {
      return Failure{note, std::current_exception()};
    }
  }

  // Once woken, writes until nothing waits, then sleeps again. Each block
  // is taken out of its slot under the lock (its bytes swapped out, its
  // storage swapped back once written) and written outside it; it stays
  // counted until it is done, so the owner hands over only into other
  // slots.
  void Work() EXCLUDES(mutex_) {
    Block& taken = taken_;
    MutexLock lock(mutex_);
    while (true) {
      if (count_ == 0) {
        if (closing_) return;
        idle_ = true;
        lock.Wait(work_);
        idle_ = false;
        continue;
      }
      while (count_ > 0) {
        Block& slot = slots_[first_];
        taken.bytes.swap(slot.bytes);
        taken.note = slot.note;
        const bool failed = failure_.has_value();
        lock.Unlock();
        std::optional<Failure> failure;
        if (!failed) failure = TryWrite(taken.bytes, taken.note);
        taken.bytes.clear();  // its storage serves a later hand-over
        lock.Lock();
        slots_[first_].bytes.swap(taken.bytes);
        if (failure) failure_ = std::move(failure);
        first_ = (first_ + 1) % most_;
        --count_;
        if (waiting_) done_.notify_one();
      }
    }
  }

  const size_t most_;
  const Write write_;  // called on the writer's thread alone
  // The owner's alone: it has met a failure.
  bool failed_ = false;
  // The writer's alone once it starts: the block it writes, taken out of
  // its slot by a swap that keeps the storage.
  alignas(kCacheLine) Block taken_;
  alignas(kCacheLine) Mutex mutex_;
  std::condition_variable work_;  // for the writer: blocks, or the end
  std::condition_variable done_;  // for the owner: room, or all written
  // A ring of `most_` blocks: `count_` of them from `first_` are handed
  // over and not yet written.
  std::vector<Block> slots_ GUARDED_BY(mutex_);
  size_t first_ GUARDED_BY(mutex_) = 0;
  size_t count_ GUARDED_BY(mutex_) = 0;
  std::optional<Failure> failure_ GUARDED_BY(mutex_);
  bool waiting_ GUARDED_BY(mutex_) = false;  // the owner waits on done_
  bool idle_ GUARDED_BY(mutex_) = false;     // the writer waits on work_
  bool closing_ GUARDED_BY(mutex_) = false;
  // Last: it goes first, and the rest outlives it.
  alignas(kCacheLine) std::unique_ptr<QuietThread> thread_;
};

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ORDERED_WRITER_H_
