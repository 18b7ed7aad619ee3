#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "platform/ordered_writer.h"
#include "platform/retry.h"

namespace msgscan {

namespace {

// How long output may hold up a run that was asked to stop, per write.
constexpr int kStoppingWait = 100;  // milliseconds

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
  static constexpr size_t kBlockRoom = kOutputBlock + kLineRoom;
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

  int TakeOutputError() override {
    const int error = error_ != 0 ? error_ : block_writer_.Error();
    if (told_ || error == 0 || error == EPIPE) return 0;
    told_ = true;
    return error;
  }

 protected:
  bool Emit(std::string& block) override {
    if (gone_) return false;
    // A terminal's blocks go out on the writer's thread.
    if (IsTerminal()) {
      if (!block_writer_.Send(block)) gone_ = true;
    } else {
      WriteAll(STDOUT_FILENO, block.data(), block.size(), stop_, gone_,
               &error_);
    }
    return !gone_;
  }

  bool Drain() override {
    if (!block_writer_.Drain()) gone_ = true;
    return !gone_;
  }

  void EmitError(std::string_view line) override {
    // Said once and never waited on for long: standard error may be a
    // stalled terminal.
    if (!Writable(STDERR_FILENO, kStoppingWait)) return;
    bool gone = false;
    WriteAll(STDERR_FILENO, line.data(), line.size(), stop_, gone);
  }

  void SetAsideOwn() override {
    if (IsTerminal()) block_writer_.Start();
  }

  int64_t Nanos() override { return MonotonicNanos(); }

  void AwaitKey() override {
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
  StopFlag& stop_;
  bool gone_ = false;
  int error_ = 0;      // of a write that failed on this thread
  bool told_ = false;  // TakeOutputError said it
  BlockWriter block_writer_;
};

}  // namespace

bool Console::WriteBlock(std::string& block) {
  if (held_.empty()) {
    held_.swap(block);
  } else {
    held_.append(block);
  }
  block.clear();
  return Added();
}

void Console::SendIfDue() {
  if (holding_) {
    HoldOrSend();
    return;
  }
  if (held_.size() < kOutputBlock && Nanos() - sent_at_ < kTerminalFlushNanos) {
    return;
  }
  Send();
}

void Console::HoldOrSend() {
  if (held_.size() <= most_) {
    // The screen adds a line where it is held without asking for room:
    // the room is had here, or what is held goes.
    try {
      if (held_.capacity() - held_.size() < kLineRoom) {
        held_.reserve(std::max(2 * held_.capacity(), held_.size() + kLineRoom));
      }
      due_at_ = std::min(most_ + 1, held_.capacity() - kLineRoom);
      return;
    } catch (const std::bad_alloc&) {
      // No memory to hold it (the trap's report may be what comes).
    }
  }
  // Too much to hold: what is held goes, and the rest as it comes.
  holding_ = false;
  due_at_ = kOutputBlock;
  Send();
}

void Console::Send() {
  if (holding_ || held_.empty()) return;
  if (!gone_ && !Emit(held_)) gone_ = true;
  // Once the output is gone, nothing more is shown: the log still gets
  // every line.
  held_.clear();
  if (IsTerminalOnce()) sent_at_ = Nanos();
  // Emit may have taken the storage with the bytes; what it gave back has
  // the room it set aside, or gets it here.
  if (held_.capacity() < kOutputBlock) held_.reserve(kOutputBlock + kLineRoom);
}

void Console::Flush() {
  if (holding_) return;
  Send();
  if (!Drain()) gone_ = true;
}

void Console::Hold(size_t most) {
  holding_ = true;
  most_ = most;
  due_at_ = 0;  // the room is looked at with the first bytes
}

void Console::Release() {
  if (!holding_) return;
  holding_ = false;
  due_at_ = kOutputBlock;
  if (!held_.empty()) Flush();
}

void Console::WriteError(std::string_view line) {
  Flush();
  EmitError(line);
}

void Console::SetAside() {
  if (held_.capacity() < kOutputBlock + kLineRoom) {
    held_.reserve(kOutputBlock + kLineRoom);
  }
  SetAsideOwn();
}

Console& ProcessConsole(StopFlag& stop, ThreadStarter& threads) {
  static ProcessConsoleImpl console(stop, threads);
  return console;
}

}  // namespace msgscan
