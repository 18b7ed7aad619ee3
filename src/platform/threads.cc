#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <new>

namespace msgscan {

namespace {

// Stack of a quiet thread: its work keeps its data on the heap.
constexpr size_t kStackSize = 256 * 1024;

class PosixQuietThread : public QuietThread {
 public:
  explicit PosixQuietThread(std::function<void()> work)
      : work_(std::move(work)) {}
  ~PosixQuietThread() override {
    if (started_) pthread_join(thread_, nullptr);
  }

  // Starts the thread; false when the system refuses.
  bool Start() {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kStackSize);
    // A new thread starts with its creator's mask: block everything for
    // the creation, then give the creator its own mask back, whether or
    // not the thread started.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    started_ = pthread_create(&thread_, &attr, &Run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attr);
    return started_;
  }

 private:
  static void* Run(void* self) {
    static_cast<PosixQuietThread*>(self)->work_();
    return nullptr;
  }

  std::function<void()> work_;
  pthread_t thread_{};
  bool started_ = false;
};

class PosixThreadStarterImpl : public ThreadStarter {
 public:
  std::unique_ptr<QuietThread> Start(std::function<void()> work) override {
    try {
      auto thread = std::make_unique<PosixQuietThread>(std::move(work));
      if (!thread->Start()) return nullptr;
      return thread;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
};

}  // namespace

ThreadStarter& PosixThreadStarter() {
  static PosixThreadStarterImpl starter;
  return starter;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

long VoluntaryWaits() {
  struct rusage usage;
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return usage.ru_nvcsw;
}

}  // namespace msgscan
