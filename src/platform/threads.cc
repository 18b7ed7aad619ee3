#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace msgscan {

std::thread StartQuietThread(std::function<void()> work) {
  // A new thread starts with its creator's mask: block everything for the
  // creation, then give the creator its own mask back.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

}  // namespace msgscan
