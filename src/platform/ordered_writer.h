#ifndef MSGSCAN_PLATFORM_ORDERED_WRITER_H_
#define MSGSCAN_PLATFORM_ORDERED_WRITER_H_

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
// it at its next Hand or Drain, as a well-known embedded key-value store
// meets its background errors.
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

  // At most `most` blocks wait; the thread is woken once `wake_after` of
  // them do, or when the owner waits, since waking it for every small
  // block would cost as much as the write.
  OrderedWriter(ThreadStarter& threads, size_t most, size_t wake_after,
                Write write)
      : most_(most), wake_after_(wake_after), write_(std::move(write)) {
    {
      MutexLock lock(mutex_);
      slots_.resize(most_);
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
  // over allocates nothing. Returns false, taking nothing, once a write has
  // failed.
  bool Hand(std::string& block, const Note& note) EXCLUDES(mutex_) {
    if (!thread_) return WriteHere(block, note);
    MutexLock lock(mutex_);
    while (count_ >= most_ && !failure_) {
      waiting_ = true;
      if (idle_) work_.notify_one();
      lock.Wait(done_);
    }
    waiting_ = false;
    if (failure_) return false;
    Block& slot = slots_[(first_ + count_) % most_];
    slot.bytes.swap(block);
    slot.note = note;
    block.clear();
    ++count_;
    const bool wake = idle_ && count_ >= wake_after_;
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
    return !failure_;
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

  // Once woken, writes until nothing waits, then sleeps again. The block
  // being written stays counted until it is done, so the owner hands over
  // only into other slots: it is this thread's alone meanwhile.
  void Work() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (true) {
      if (count_ == 0 || (count_ < wake_after_ && !waiting_ && !closing_)) {
        if (closing_ && count_ == 0) return;
        idle_ = true;
        lock.Wait(work_);
        idle_ = false;
        continue;
      }
      while (count_ > 0) {
        Block* const block = &slots_[first_];
        const bool failed = failure_.has_value();
        lock.Unlock();
        std::optional<Failure> failure;
        if (!failed) failure = TryWrite(block->bytes, block->note);
        block->bytes.clear();  // its storage serves the next hand-over
        lock.Lock();
        if (failure) failure_ = std::move(failure);
        first_ = (first_ + 1) % most_;
        --count_;
        // An owner waiting for room is woken once half of it is free, not
        // for every block: waking it for each would cost a switch a block.
        if (waiting_ && (count_ <= most_ / 2 || failure_)) {
          done_.notify_one();
        }
      }
      if (waiting_) done_.notify_one();
    }
  }

  const size_t most_;
  const size_t wake_after_;
  const Write write_;  // called on the writer's thread alone
  Mutex mutex_;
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
  std::unique_ptr<QuietThread> thread_;
};

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ORDERED_WRITER_H_
