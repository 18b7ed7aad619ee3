#ifndef MSGSCAN_SCAN_LOG_CARRIER_H_
#define MSGSCAN_SCAN_LOG_CARRIER_H_

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/threads.h"

namespace msgscan {

// Blocks handed over and not yet written, at most.
inline constexpr size_t kCarriedBlocks = 128;

// Carries a log's full buffers to its file, and the screen's blocks to the
// console, on a thread of its own, in the order they are handed over, so
// that the run goes on while the system writes them. It decides nothing:
// the first block whose write fails is told to the owner at the next
// Settle, and the blocks after it are dropped unwritten.
class LogCarrier {
 public:
  // Where a block goes.
  enum class To { kLog, kScreen };
  // Writes a block, on the carrier's thread; may throw.
  using WriteBlock = std::function<void(To to, std::string& block)>;

  // A carrier on a new thread, or null when the system starts none.
  static std::unique_ptr<LogCarrier> Start(ThreadStarter& threads,
                                           WriteBlock write);
  // Writes what was handed over (see Settle), then ends the thread.
  ~LogCarrier();
  LogCarrier(const LogCarrier&) = delete;
  LogCarrier& operator=(const LogCarrier&) = delete;

  // Takes `block` (left empty, with storage of its own) and sets `number`
  // to its number, counted from 0. Waits while kCarriedBlocks are
  // outstanding. Once a write has failed, takes nothing and returns false.
  bool Hand(To to, std::string& block, uint64_t& number) EXCLUDES(mutex_);

  // A write that failed: the block's number and what it threw, and the
  // bytes of the screen's blocks dropped after it, in their order.
  struct Failure {
    uint64_t block = 0;
    std::exception_ptr error;
    std::string unsent;
  };
  // Waits until every block handed over is written or dropped. Returns the
  // failure once, when there was one; false otherwise.
  bool Settle(Failure& failure) EXCLUDES(mutex_);

 private:
  explicit LogCarrier(WriteBlock write);
  void Run() EXCLUDES(mutex_);

  const WriteBlock write_;
  Mutex mutex_;
  std::condition_variable work_;  // for the carrier: blocks, or the end
  std::condition_variable done_;  // for the owner: blocks written
  struct Slot {
    To to = To::kLog;
    std::string bytes;
  };
  std::vector<Slot> slots_ GUARDED_BY(mutex_);
  uint64_t handed_ GUARDED_BY(mutex_) = 0;
  uint64_t written_ GUARDED_BY(mutex_) = 0;
  bool waiting_ GUARDED_BY(mutex_) = false;  // the owner waits on done_
  bool idle_ GUARDED_BY(mutex_) = false;     // the carrier waits on work_
  bool ending_ GUARDED_BY(mutex_) = false;
  bool failed_ GUARDED_BY(mutex_) = false;
  bool told_ GUARDED_BY(mutex_) = false;
  Failure failure_ GUARDED_BY(mutex_);
  std::unique_ptr<QuietThread> thread_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_CARRIER_H_
