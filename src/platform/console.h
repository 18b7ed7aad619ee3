#ifndef MSGSCAN_PLATFORM_CONSOLE_H_
#define MSGSCAN_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stop.h"
#include "platform/threads.h"

namespace msgscan {

// Standard output is written in blocks of this size at the most.
inline constexpr size_t kOutputBlock = 64 * 1024;
// What one screen line can take at the most, escapes included.
inline constexpr size_t kLineRoom = 4096;
// A terminal gets what is held at least this often while output comes.
inline constexpr int64_t kTerminalFlushNanos = 50'000'000;

// The run's screen and keyboard: standard output and standard input.
//
// Standard output has one buffer and one policy, here: what the screen, the
// JSON lines and the statistics add is held, and handed on in blocks of
// kOutputBlock bytes; a terminal also gets what is held once
// kTerminalFlushNanos have passed since it last got some, so that a slow
// run still shows its lines; everything goes at Flush, before a line on
// standard error and before a wait for a key. While Hold lasts (an area
// whose lock is not let go yet) nothing goes out until Release, up to the
// most it was given. The kinds of console (the process's, a silent one,
// the tests' fake) only write what they are handed.
class Console {
 public:
  virtual ~Console() = default;

  // True when standard output is a terminal rather than a file or a pipe.
  virtual bool IsTerminal() = 0;
  // True when standard output is a pipe or a socket, whose reader may stop
  // taking bytes for as long as it likes (a pager left open).
  virtual bool IsPipe() { return false; }

  // Where output is added: append to it, then call Added.
  std::string& held() { return held_; }
  // Hands on a block when one is due after bytes were added to held().
  // False once the output is gone (a closed pipe, a failing device);
  // nothing is raised for it.
  bool Added() {
    if (held_.size() >= due_at_ || IsTerminalOnce()) SendIfDue();
    return !gone_;
  }
  // Adds `n` bytes; the same as appending them to held() and Added.
  bool Write(const char* src, size_t n) {
    held_.append(src, n);
    return Added();
  }
  // The same for a whole block, whose storage it may take (leaving `block`
  // empty).
  bool WriteBlock(std::string& block);
  // Hands on what is held (not while Hold lasts).
  void Send();
  // Sends what is held and waits until the output has it.
  void Flush();
  // Whether bytes are held that were not handed on yet.
  bool holds() const { return !held_.empty(); }
  // Drops what is held, unsent.
  void Discard() { held_.clear(); }
  // Whether output went away or failed: a block handed on was not taken.
  bool gone() const { return gone_; }

  // Holds everything from now on until Release, up to `most` bytes (beyond
  // them what is held goes, and the rest as it comes).
  void Hold(size_t most);
  // Sends what is held, and holds nothing more.
  void Release();

  // The system's error of a write to standard output that failed, once,
  // then 0; 0 where none failed, or the reader went (EPIPE), as a filter's
  // output may.
  virtual int TakeOutputError() { return 0; }
  // Writes a line for the user to standard error, after what standard
  // output holds (unless Hold lasts); failures are passed over.
  void WriteError(std::string_view line);
  // Sets aside, before a run, what writing its output needs, so that the
  // error trap's report allocates nothing.
  void SetAside();
  // Waits for a key pressed after the call began, without taking it from the
  // input: it stays for whatever reads next. On a terminal, keys typed
  // before are discarded and the terminal's settings are restored. When
  // standard input is not a terminal, returns at once.
  void WaitForKey() {
    Flush();
    AwaitKey();
  }

 protected:
  // Writes `block` out, in order with the blocks before (a terminal's off
  // the caller's thread, where one can be started); it may take the
  // block's storage. False once the output is gone.
  virtual bool Emit(std::string& block) = 0;
  // Waits until every block handed to Emit is out; false once it is gone.
  virtual bool Drain() { return true; }
  virtual void EmitError(std::string_view line) = 0;
  virtual void SetAsideOwn() {}
  virtual void AwaitKey() = 0;
  // A monotonic clock, in nanoseconds, for a terminal's flush interval.
  virtual int64_t Nanos() { return 0; }

 private:
  bool IsTerminalOnce() {
    if (terminal_ < 0) terminal_ = IsTerminal() ? 1 : 0;
    return terminal_ == 1;
  }
  // Hands on what is held when a block is due.
  void SendIfDue();
  // While Hold lasts: what is held goes once it is more than the most, or
  // when no room can be had for the next line.
  void HoldOrSend();

  std::string held_;
  // The size of what is held at which SendIfDue is next asked.
  size_t due_at_ = kOutputBlock;
  int terminal_ = -1;  // not asked yet
  int64_t sent_at_ = 0;
  bool gone_ = false;
  bool holding_ = false;
  size_t most_ = 0;
};

// A screen that shows nothing, for a run whose standard output carries
// something else: what it is given to show goes nowhere, and what it says
// to the user goes to `real`'s standard error. It waits for no key.
class SilentConsole : public Console {
 public:
  explicit SilentConsole(Console& real) : real_(real) {}
  bool IsTerminal() override { return false; }

 protected:
  bool Emit(std::string& block) override {
    block.clear();
    return true;
  }
  void EmitError(std::string_view line) override { real_.WriteError(line); }
  void SetAsideOwn() override { real_.SetAside(); }
  void AwaitKey() override {}

 private:
  Console& real_;
};

// The console of the process (file descriptors 0 and 1), which stops
// waiting on its output once `stop` is raised, and writes a terminal's or
// a file's blocks on a thread from `threads`. The first call's arguments hold.
Console& ProcessConsole(StopFlag& stop, ThreadStarter& threads);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_CONSOLE_H_
