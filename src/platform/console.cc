#include "platform/console.h"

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
        gone_ = true;
        return false;
      }
      done += static_cast<size_t>(put);
    }
    return true;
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
