#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <string>

#include "platform/mutex.h"
#include "platform/retry.h"

namespace msgscan {

namespace {

// How long output may hold up a run that was asked to stop, per write.
constexpr int kStoppingWait = 100;  // milliseconds

// A terminal's bytes go out at least this often while writes come, and in
// blocks of at most this size.
constexpr int64_t kTerminalFlushNanos = 50'000'000;
constexpr size_t kTerminalBlock = 64 * 1024;

int64_t MonotonicNanos() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How often the key wait looks at input that keys typed ahead left unread.
constexpr int kTypeAheadLook = 20;  // milliseconds

// Bytes waiting to be read from the terminal `fd`; -1 when it cannot say.
int Waiting(int fd) {
  int count = 0;
  if (RetryOnInterrupt([&] { return ::ioctl(fd, FIONREAD, &count); }) != 0) {
    return -1;
  }
  return count;
}

// Waits, reading nothing, until the terminal `fd` has more input waiting
// than it had when the wait began, or a stop is requested. poll() cannot
// tell new keys from keys typed ahead, so with type-ahead the count of
// waiting bytes is looked at instead.
void WaitForNewInput(int fd, StopFlag& stop) {
  int before = Waiting(fd);
  while (before >= 0 && stop.Signal() == 0) {
    if (before == 0) {
      struct pollfd in = {fd, POLLIN, 0};
      int ready = ::poll(&in, 1, -1);
      if (ready < 0 && errno != EINTR) return;
      if (ready > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
    } else {
      ::poll(nullptr, 0, kTypeAheadLook);
    }
    int now = Waiting(fd);
    if (now < 0 || now > before) return;
    before = now;  // what another reader took is not waited for again
  }
}

// Whether `fd` takes output within `wait` milliseconds.
bool Writable(int fd, int wait) {
  struct pollfd out = {fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&out, 1, wait);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (out.revents & POLLOUT);
}

// Writes all `n` bytes to `fd`. Once a stop was requested it no longer
// waits for a stalled terminal or a full pipe: what does not go out soon is
// dropped, and so is everything after it. Sets `gone` when the output has
// gone away.
bool WriteAll(int fd, const char* src, size_t n, StopFlag& stop, bool& gone) {
  size_t done = 0;
  while (done < n) {
    if (stop.Signal() != 0 && !Writable(fd, kStoppingWait)) {
      gone = true;
      return false;
    }
    ssize_t put = ::write(fd, src + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Output left non-blocking by another program: wait for room.
        Writable(fd, stop.Signal() != 0 ? kStoppingWait : -1);
        continue;
      }
      gone = true;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// A terminal's blocks are written by a thread of their own, in order, so
// that the run goes on while a pseudo-terminal takes its time; a Flush
// waits until every block is out. Where no thread can be started they are
// written on the caller's.
class TerminalWriter {
 public:
  TerminalWriter(StopFlag& stop, ThreadStarter& threads)
      : stop_(stop), threads_(threads) {}
  ~TerminalWriter() {
    {
      MutexLock lock(mutex_);
      closing_ = true;
    }
    work_.notify_one();
    thread_.reset();
  }

  // Hands `block` over to be written (taking its bytes); false once the
  // output is gone.
  bool Send(std::string& block) {
    if (!started_) Start();
    if (!thread_) {
      bool gone = false;
      WriteAll(STDOUT_FILENO, block.data(), block.size(), stop_, gone);
      block.clear();
      return !gone;
    }
    MutexLock lock(mutex_);
    while (queue_.size() >= kQueuedBlocks && !gone_) lock.Wait(done_);
    if (gone_) {
      block.clear();
      return false;
    }
    queue_.push_back(std::move(block));
    block.clear();
    work_.notify_one();
    return true;
  }

  // Waits until every block handed over is out; false once it is gone.
  bool Drain() {
    if (!thread_) return true;  // Send said so already
    MutexLock lock(mutex_);
    while ((!queue_.empty() || writing_) && !gone_) lock.Wait(done_);
    return !gone_;
  }

 private:
  // Blocks waiting at most: the run is never far ahead of its screen.
  static constexpr size_t kQueuedBlocks = 4;

  void Start() {
    started_ = true;
    thread_ = threads_.Start([this] { Work(); });
  }

  void Work() {
    MutexLock lock(mutex_);
    while (true) {
      while (queue_.empty() && !closing_) lock.Wait(work_);
      if (queue_.empty()) return;
      std::string block = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
      lock.Unlock();
      bool gone = false;
      WriteAll(STDOUT_FILENO, block.data(), block.size(), stop_, gone);
      lock.Lock();
      writing_ = false;
      if (gone) {
        gone_ = true;
        queue_.clear();
      }
      done_.notify_all();
    }
  }

  StopFlag& stop_;
  ThreadStarter& threads_;
  bool started_ = false;  // the caller's alone
  Mutex mutex_;
  std::condition_variable work_;  // a block waits, or the writer may end
  std::condition_variable done_;  // a block is out
  std::deque<std::string> queue_ GUARDED_BY(mutex_);
  bool writing_ GUARDED_BY(mutex_) = false;
  bool gone_ GUARDED_BY(mutex_) = false;
  bool closing_ GUARDED_BY(mutex_) = false;
  // Last: it goes first, and the rest outlives it.
  std::unique_ptr<QuietThread> thread_;
};

class ProcessConsoleImpl : public Console {
 public:
  ProcessConsoleImpl(StopFlag& stop, ThreadStarter& threads)
      : stop_(stop), terminal_writer_(stop, threads) {}

  bool IsTerminal() override {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
  }

  bool IsFile() override {
    static const bool file = [] {
      struct stat st;
      return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
    }();
    return file;
  }

  bool Write(const char* src, size_t n) override {
    if (gone_) return false;
    if (!IsTerminal()) return WriteAll(STDOUT_FILENO, src, n, stop_, gone_);
    // A terminal that is written item by item costs a write a line: the
    // bytes are held, and sent in blocks.
    held_.append(src, n);
    if (held_.size() >= kTerminalBlock ||
        MonotonicNanos() - flushed_at_ >= kTerminalFlushNanos) {
      SendHeld();
    }
    return !gone_;
  }

  void Flush() override {
    SendHeld();
    if (!terminal_writer_.Drain()) gone_ = true;
  }

  void WriteError(std::string_view line) override {
    Flush();
    // Said once and never waited on for long: standard error may be a
    // stalled terminal.
    if (!Writable(STDERR_FILENO, kStoppingWait)) return;
    bool gone = false;
    WriteAll(STDERR_FILENO, line.data(), line.size(), stop_, gone);
  }

  void WaitForKey() override {
    Flush();
    struct termios saved;
    bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    // A run in the background has no keyboard: no key can reach it.
    if (terminal && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
    if (stop_.Signal() != 0) return;
    if (terminal) {
      // One key at a time, unseen, and Ctrl-C or Ctrl-S as plain keys. What
      // was typed ahead stays where it is, for whatever reads next.
      struct termios raw = saved;
      raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~(IXON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      RetryOnInterrupt(
          [&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &raw); });
      WaitForNewInput(STDIN_FILENO, stop_);
      RetryOnInterrupt(
          [&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &saved); });
      return;
    }
    // A request to stop ends the wait too.
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    while (stop_.Signal() == 0 && ::poll(&in, 1, -1) < 0 && errno == EINTR) {
    }
  }

 private:
  void SendHeld() {
    if (!held_.empty() && !gone_ && !terminal_writer_.Send(held_)) {
      gone_ = true;
    }
    held_.clear();
    flushed_at_ = MonotonicNanos();
  }

  StopFlag& stop_;
  bool gone_ = false;
  std::string held_;  // what a terminal has not been sent yet
  int64_t flushed_at_ = 0;
  TerminalWriter terminal_writer_;
};

}  // namespace

Console& ProcessConsole(StopFlag& stop, ThreadStarter& threads) {
  static ProcessConsoleImpl console(stop, threads);
  return console;
}

}  // namespace msgscan
