#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/ordered_writer.h"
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
// gone away, and `*error` to the system's error when a write failed.
bool WriteAll(int fd, const char* src, size_t n, StopFlag& stop, bool& gone,
              int* error = nullptr) {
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
      if (error) *error = errno;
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
// written on the caller's. A pipe's are not: a stop must find the run
// waiting on its reader. Nor are a file's: the system takes them at once,
// and waking a thread for each costs more than the write.
class BlockWriter {
 public:
  BlockWriter(StopFlag& stop, ThreadStarter& threads)
      : stop_(stop), threads_(threads) {}

  // Hands `block` over to be written (taking its bytes, and leaving it
  // with the room of a block written before); false once the output is
  // gone.
  bool Send(std::string& block) {
    Start();
    return writer_->Hand(block, {});
  }

  // Starts the writer, with blocks of `kBlockRoom` bytes, if it has not
  // started.
  void Start() {
    if (writer_) return;
    writer_ = std::make_unique<OrderedWriter<Unnoted>>(
        threads_, kQueuedBlocks,
        [this](std::string& bytes) {
          bool gone = false;
          int error = 0;
          if (WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), stop_, gone,
                       &error)) {
            return true;
          }
          if (error != 0) throw WriteFailed{error};
          return false;
        },
        kBlockRoom);
  }

  // Waits until every block handed over is out; false once it is gone.
  bool Drain() { return !writer_ || writer_->Drain(); }

  // The system's error of the write that failed, if one did.
  int Error() {
    if (!writer_) return 0;
    std::optional<OrderedWriter<Unnoted>::Failure> failure = writer_->failure();
    if (!failure || !failure->error) return 0;
    try {
      std::rethrow_exception(failure->error);
    } catch (const WriteFailed& failed) {
      return failed.error;
    } catch (...) {
      return EIO;
    }
  }

 private:
  struct WriteFailed {
    int error;
  };
  // Blocks waiting at most: the run is never far ahead of its screen.
  static constexpr size_t kQueuedBlocks = 4;
  // A block's room: a screen's block and a line past it.
  static constexpr size_t kBlockRoom = kTerminalBlock + 4096;
  struct Unnoted {};

  StopFlag& stop_;
  ThreadStarter& threads_;
  std::unique_ptr<OrderedWriter<Unnoted>> writer_;
};

class ProcessConsoleImpl : public Console {
 public:
  ProcessConsoleImpl(StopFlag& stop, ThreadStarter& threads)
      : stop_(stop), block_writer_(stop, threads) {}

  bool IsTerminal() override {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
  }

  bool IsPipe() override {
    static const bool pipe = [] {
      struct stat st;
      return ::fstat(STDOUT_FILENO, &st) == 0 &&
             (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    }();
    return pipe;
  }

  bool Write(const char* src, size_t n) override {
    if (gone_) return false;
    if (!IsTerminal()) {
      return WriteAll(STDOUT_FILENO, src, n, stop_, gone_, &error_);
    }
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
    if (!block_writer_.Drain()) gone_ = true;
  }

  int TakeOutputError() override {
    const int error = error_ != 0 ? error_ : block_writer_.Error();
    if (told_ || error == 0 || error == EPIPE) return 0;
    told_ = true;
    return error;
  }

  void WriteError(std::string_view line) override {
    Flush();
    // Said once and never waited on for long: standard error may be a
    // stalled terminal.
    if (!Writable(STDERR_FILENO, kStoppingWait)) return;
    bool gone = false;
    WriteAll(STDERR_FILENO, line.data(), line.size(), stop_, gone);
  }

  void SetAside() override {
    if (IsTerminal() && held_.capacity() < kTerminalBlock + 4096) {
      held_.reserve(kTerminalBlock + 4096);
    }
    if (IsTerminal()) block_writer_.Start();
  }

  void WaitForKey() override {
    Flush();
    struct termios saved;
    // Without a terminal there is no one to press a key: a pipe that stays
    // open and silent (ssh without a terminal, a supervisor) would hold the
    // run for ever.
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    // A run in the background has no keyboard: no key can reach it.
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
    if (stop_.Signal() != 0) return;
    // One key at a time, unseen, and Ctrl-C or Ctrl-S as plain keys. What
    // was typed ahead stays where it is, for whatever reads next.
    struct termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RetryOnInterrupt([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &raw); });
    WaitForNewInput(STDIN_FILENO, stop_);
    RetryOnInterrupt(
        [&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &saved); });
  }

 private:
  void SendHeld() {
    if (!held_.empty() && !gone_ && !block_writer_.Send(held_)) {
      gone_ = true;
    }
    held_.clear();
    flushed_at_ = MonotonicNanos();
  }

  StopFlag& stop_;
  bool gone_ = false;
  int error_ = 0;      // of a write that failed on this thread
  bool told_ = false;  // TakeOutputError said it
  std::string held_;   // what a terminal has not been sent yet
  int64_t flushed_at_ = 0;
  BlockWriter block_writer_;
};

}  // namespace

Console& ProcessConsole(StopFlag& stop, ThreadStarter& threads) {
  static ProcessConsoleImpl console(stop, threads);
  return console;
}

}  // namespace msgscan
