#ifndef MSGSCAN_PLATFORM_MUTEX_H_
#define MSGSCAN_PLATFORM_MUTEX_H_

// A mutex that Clang's thread-safety analysis (-Wthread-safety) knows, and
// the annotations that say which members it guards. Other compilers see
// plain code.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#if defined(__clang__)
#define MSGSCAN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define MSGSCAN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) MSGSCAN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY MSGSCAN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) MSGSCAN_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) \
  MSGSCAN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) MSGSCAN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) MSGSCAN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) MSGSCAN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace msgscan {

// What two threads write goes on cache lines of its own, this far apart: a
// line that both write in turn moves between their cores at every write.
inline constexpr size_t kCacheLine = 64;

class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds `mutex` for its scope; waits on condition variables with it.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets go of the mutex for a stretch of work, and takes it again.
  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }

  // Lets go of the mutex until `condition` is notified (or spuriously),
  // and holds it again before it returns.
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }
  // The same, for at most `timeout`; false when the time ran out.
  template <typename Duration>
  bool WaitFor(std::condition_variable& condition, Duration timeout) {
    return condition.wait_for(lock_, timeout) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_MUTEX_H_
