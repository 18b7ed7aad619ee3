#ifndef MSGSCAN_PLATFORM_HOLDING_CONSOLE_H_
#define MSGSCAN_PLATFORM_HOLDING_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace msgscan {

// Standard output held back while Hold lasts, up to `most` bytes (beyond
// them it goes out as it comes), and sent at Release: a run over areas
// holds an area's output until its files are closed and its lock is let
// go, so that a reader that stops reading (a pager left open) keeps no
// later run out of the area. Everything else is `real`'s.
class HoldingConsole : public Console {
 public:
  HoldingConsole(Console& real, size_t most) : real_(real), most_(most) {}
  // Sends what is held; a failure here (no memory as the run unwinds) is
  // passed over: the run's own is the one reported.
  ~HoldingConsole() override {
    try {
      Release();
    } catch (...) {
      // Nothing may leave a destructor.
    }
  }

  void Hold() { holding_ = true; }
  // Sends what is held, and holds nothing more.
  void Release();

  bool IsTerminal() override { return real_.IsTerminal(); }
  bool IsPipe() override { return real_.IsPipe(); }
  bool Write(const char* src, size_t n) override;
  bool WriteBlock(std::string& block) override;
  int TakeOutputError() override { return real_.TakeOutputError(); }
  void Flush() override {
    if (!holding_) real_.Flush();
  }
  void WriteError(std::string_view line) override { real_.WriteError(line); }
  void SetAside() override { real_.SetAside(); }
  void WaitForKey() override { real_.WaitForKey(); }

 private:
  // Whether `n` bytes more are taken into what is held.
  bool Holds(size_t n);

  Console& real_;
  const size_t most_;
  bool holding_ = false;
  std::string held_;
};

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_HOLDING_CONSOLE_H_
