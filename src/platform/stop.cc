#include "platform/stop.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace msgscan {

namespace {

// Set by the handler on the main thread, read by any thread (the screen's
// writer too): a lock-free atomic is safe in both places.
std::atomic<int> stop_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal);
}

class SignalStopFlagImpl : public StopFlag {
 public:
  int Signal() override { return stop_signal.load(std::memory_order_relaxed); }
};

}  // namespace

void InstallStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by whoever started the run (nohup, a background job
    // of a shell) stays ignored.
    struct sigaction old = {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit fails with EFBIG, as a full disk
  // does, on whichever thread wrote it.
  std::signal(SIGXFSZ, SIG_IGN);
}

StopFlag& SignalStopFlag() {
  static SignalStopFlagImpl flag;
  return flag;
}

int ExitBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  return 128 + signal;
}

}  // namespace msgscan
