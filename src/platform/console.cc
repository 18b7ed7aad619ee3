#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace msgscan {

namespace {

class ProcessConsoleImpl : public Console {
 public:
  bool IsTerminal() override {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
  }

  bool Write(const char* src, size_t n) override {
    if (gone_) return false;
    size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(STDOUT_FILENO, src + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          // Output left non-blocking by another program: wait for room.
          struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
          ::poll(&out, 1, -1);
          continue;
        }
        gone_ = true;
        return false;
      }
      done += static_cast<size_t>(put);
    }
    return true;
  }

  void WriteError(std::string_view line) override {
    while (!line.empty()) {
      ssize_t put = ::write(STDERR_FILENO, line.data(), line.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      line.remove_prefix(static_cast<size_t>(put));
    }
  }

  void WaitForKey() override {
    struct termios saved;
    bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    // A run in the background has no keyboard: no key can reach it.
    if (terminal && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
    if (terminal) {
      // One key at a time, unseen, and Ctrl-C or Ctrl-S as plain keys.
      struct termios raw = saved;
      raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~(IXON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    while (::poll(&in, 1, -1) < 0 && errno == EINTR) {
    }
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }

 private:
  bool gone_ = false;
};

}  // namespace

Console& ProcessConsole() {
  static ProcessConsoleImpl console;
  return console;
}

}  // namespace msgscan
