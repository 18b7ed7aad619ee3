#ifndef MSGSCAN_PLATFORM_THREADS_H_
#define MSGSCAN_PLATFORM_THREADS_H_

#include <functional>
#include <memory>

namespace msgscan {

// A thread of the run's own. It runs with every signal blocked, so that a
// stop request (and any other signal) is always taken by the main thread,
// at its safe points. Destroying it waits for its work to end.
class QuietThread {
 public:
  virtual ~QuietThread() = default;
};

// Starts threads. Safe to call from any thread.
class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Starts `work` on a new quiet thread, or returns null when the system
  // will not start one (no memory or address space, no tasks left): the
  // caller goes on without it. The caller's own signal mask is the same
  // afterwards either way.
  virtual std::unique_ptr<QuietThread> Start(std::function<void()> work) = 0;
};

// Threads of the process, with small stacks: the work they do needs little.
ThreadStarter& PosixThreadStarter();

// How many processors the process may run on (its affinity), at least 1.
int UsableProcessors();

// How often the calling thread has given up its processor to wait (for the
// disk, say) so far; 0 where the system does not say.
long VoluntaryWaits();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_THREADS_H_
