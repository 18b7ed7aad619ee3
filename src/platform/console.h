#ifndef MSGSCAN_PLATFORM_CONSOLE_H_
#define MSGSCAN_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stop.h"
#include "platform/threads.h"

namespace msgscan {

// The run's screen and keyboard: standard output and standard input.
class Console {
 public:
  virtual ~Console() = default;

  // True when standard output is a terminal rather than a file or a pipe.
  virtual bool IsTerminal() = 0;
  // True when standard output is a pipe or a socket, whose reader may stop
  // taking bytes for as long as it likes (a pager left open).
  virtual bool IsPipe() { return false; }
  // Writes `n` bytes to standard output. Returns false once the output is
  // gone (a closed pipe, a failing device); nothing is raised for it. A
  // terminal gets its bytes in blocks: they go out at least every 50 ms
  // while writes come, and at every Flush, written off the caller's thread
  // where one can be started, in order.
  virtual bool Write(const char* src, size_t n) = 0;
  // The same for a whole block, whose bytes it may take (leaving `block`
  // empty): a file's blocks are written off the caller's thread too, in
  // order, where one can be started.
  virtual bool WriteBlock(std::string& block) {
    const bool written = Write(block.data(), block.size());
    block.clear();
    return written;
  }
  // The system's error of a write to standard output that failed, once,
  // then 0; 0 where none failed, or the reader went (EPIPE), as a filter's
  // output may.
  virtual int TakeOutputError() { return 0; }
  // Sends what a terminal holds and waits until it is out. Done before
  // anything waits or hands the terminal over, and at the end.
  virtual void Flush() = 0;
  // Writes a line for the user to standard error, after what standard
  // output holds; failures are passed over.
  virtual void WriteError(std::string_view line) = 0;
  // Sets aside, before a run, what writing its output needs, so that the
  // error trap's report allocates nothing.
  virtual void SetAside() {}
  // Waits for a key pressed after the call began, without taking it from the
  // input: it stays for whatever reads next. On a terminal, keys typed
  // before are discarded and the terminal's settings are restored. When
  // standard input is not a terminal, returns at once.
  virtual void WaitForKey() = 0;
};

// A screen that shows nothing, for a run whose standard output carries
// something else: what it is given to show goes nowhere, and what it says
// to the user goes to `real`'s standard error. It waits for no key.
class SilentConsole : public Console {
 public:
  explicit SilentConsole(Console& real) : real_(real) {}
  bool IsTerminal() override { return false; }
  bool Write(const char*, size_t) override { return true; }
  void Flush() override {}
  void WriteError(std::string_view line) override { real_.WriteError(line); }
  void SetAside() override { real_.SetAside(); }
  void WaitForKey() override {}

 private:
  Console& real_;
};

// The console of the process (file descriptors 0 and 1), which stops
// waiting on its output once `stop` is raised, and writes a terminal's or
// a file's blocks on a thread from `threads`. The first call's arguments hold.
Console& ProcessConsole(StopFlag& stop, ThreadStarter& threads);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_CONSOLE_H_
