#ifndef MSGSCAN_SHELL_STAMP_AHEAD_H_
#define MSGSCAN_SHELL_STAMP_AHEAD_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/threads.h"
#include "text/run_error.h"

namespace msgscan::shell {

// The ListingStamp of the files of `files` that `pattern` matches, as they
// are now, read on a thread of its own while the run goes on (reading a
// large folder is the system's work, which need not hold up the report);
// taken on the caller's thread where no thread starts.
class StampAhead {
 public:
  StampAhead(FileSystem& files, ThreadStarter* threads, std::string pattern);
  // Waits for the thread.
  ~StampAhead();
  StampAhead(const StampAhead&) = delete;
  StampAhead& operator=(const StampAhead&) = delete;

  // The stamp, once the thread has it; raises what the listing raised.
  // Once.
  uint64_t Take();

 private:
  void Work();

  FileSystem& files_;
  const std::string pattern_;
  Mutex mutex_;
  std::optional<uint64_t> stamp_ GUARDED_BY(mutex_);
  std::optional<RunError> failure_ GUARDED_BY(mutex_);
  std::unique_ptr<QuietThread> thread_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_STAMP_AHEAD_H_
