// The carrier sleeps until a few blocks wait, or until the owner waits for
// it: waking it for every block would cost the run as much as the write.
#include "scan/log_carrier.h"

#include <utility>

namespace msgscan {

namespace {

constexpr uint64_t kWakeAfter = 32;

}  // namespace

std::unique_ptr<LogCarrier> LogCarrier::Start(ThreadStarter& threads,
                                              WriteBlock write) {
  std::unique_ptr<LogCarrier> carrier(new LogCarrier(std::move(write)));
  LogCarrier* const self = carrier.get();
  carrier->thread_ = threads.Start([self] { self->Run(); });
  if (!carrier->thread_) return nullptr;
  return carrier;
}

LogCarrier::LogCarrier(WriteBlock write) : write_(std::move(write)) {
  MutexLock lock(mutex_);
  slots_.resize(kCarriedBlocks);
}

LogCarrier::~LogCarrier() {
  {
    MutexLock lock(mutex_);
    ending_ = true;
  }
  work_.notify_one();
  thread_.reset();
}

bool LogCarrier::Hand(To to, std::string& block, uint64_t& number) {
  MutexLock lock(mutex_);
  while (handed_ - written_ >= kCarriedBlocks && !failed_) {
    waiting_ = true;
    if (idle_) work_.notify_one();
    lock.Wait(done_);
  }
  waiting_ = false;
  if (failed_) return false;
  number = handed_++;
  Slot& slot = slots_[number % kCarriedBlocks];
  slot.to = to;
  slot.bytes.swap(block);
  block.clear();
  const bool wake = idle_ && handed_ - written_ >= kWakeAfter;
  lock.Unlock();
  if (wake) work_.notify_one();
  return true;
}

bool LogCarrier::Settle(Failure& failure) {
  MutexLock lock(mutex_);
  waiting_ = true;
  if (idle_) work_.notify_one();
  while (written_ < handed_) lock.Wait(done_);
  waiting_ = false;
  if (!failed_ || told_) return false;
  told_ = true;
  failure = failure_;
  return true;
}

void LogCarrier::Run() {
  TakeFileSizeSignal();
  MutexLock lock(mutex_);
  while (true) {
    const uint64_t waiting_blocks = handed_ - written_;
    if (waiting_blocks == 0 ||
        (waiting_blocks < kWakeAfter && !waiting_ && !ending_)) {
      if (ending_ && waiting_blocks == 0) return;
      idle_ = true;
      lock.Wait(work_);
      idle_ = false;
      continue;
    }
    // The owner hands over only slots past these, so they are the
    // carrier's alone until they are counted written.
    const uint64_t from = written_;
    const uint64_t to = handed_;
    Slot* const slots = slots_.data();
    bool failed = failed_;
    lock.Unlock();
    Failure failure;
    for (uint64_t number = from; number < to; ++number) {
      Slot& slot = slots[number % kCarriedBlocks];
      if (failed) {
        if (slot.to == To::kScreen) failure.unsent += slot.bytes;
      } else {
        try {
          write_(slot.to, slot.bytes);
        } catch (...) {
          failed = true;
          failure.block = number;
          failure.error = std::current_exception();
          // A screen's block that was not sent is still to be sent.
          if (slot.to == To::kScreen) failure.unsent += slot.bytes;
        }
      }
      // A screen's block is large and rare: its storage goes once it is
      // written, so that the slots do not all come to hold one.
      if (slot.to == To::kScreen) std::string().swap(slot.bytes);
    }
    lock.Lock();
    if (failure.error) {
      failed_ = true;
      failure_ = std::move(failure);
    } else if (failed_) {
      failure_.unsent += failure.unsent;
    }
    written_ = to;
    if (waiting_) done_.notify_one();
  }
}

}  // namespace msgscan
