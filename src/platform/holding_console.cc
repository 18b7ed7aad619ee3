#include "platform/holding_console.h"

#include <algorithm>
#include <new>

namespace msgscan {

bool HoldingConsole::Holds(size_t n) {
  if (!holding_) return false;
  const size_t needed = held_.size() + n;
  if (needed <= most_) {
    try {
      if (needed > held_.capacity()) {
        held_.reserve(std::max(needed, 2 * held_.capacity()));
      }
      return true;
    } catch (const std::bad_alloc&) {
      // No memory to hold it (the trap's report may be what comes).
    }
  }
  // Too much to hold: what is held goes, and the rest as it comes.
  Release();
  return false;
}

bool HoldingConsole::Write(const char* src, size_t n) {
  if (!Holds(n)) return real_.Write(src, n);
  held_.append(src, n);
  return true;
}

bool HoldingConsole::WriteBlock(std::string& block) {
  if (!Holds(block.size())) return real_.WriteBlock(block);
  held_.append(block);
  block.clear();
  return true;
}

void HoldingConsole::Release() {
  holding_ = false;
  if (held_.empty()) return;
  std::string held;
  held.swap(held_);
  real_.WriteBlock(held);
  real_.Flush();
}

}  // namespace msgscan
