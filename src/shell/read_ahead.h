#ifndef MSGSCAN_SHELL_READ_AHEAD_H_
#define MSGSCAN_SHELL_READ_AHEAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "shell/append_file.h"
#include "shell/name_list.h"
#include "text/run_error.h"

namespace msgscan::shell {

// Bytes of files read ahead held at most (but for the file the copy waits
// for), buffers and bookkeeping staying within 16 MiB.
inline constexpr size_t kReadAheadWindow = 12 << 20;
// Largest file held whole; a larger one is read and written in pieces by
// its copy, so that memory never grows with a file's size.
inline constexpr size_t kHeldWhole = 1 << 20;
// Most threads that reading ahead pays for.
inline constexpr int kMaxReaders = 8;

// A file as reading it ahead found it.
struct AheadFile {
  // Why it could not be opened or read, when it could not; the bytes read
  // before the failure are kept.
  std::optional<RunError> failure;
  FileId id;
  // Its bytes, when held whole.
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  // Left open for its copy to read in pieces, when too large to hold.
  std::unique_ptr<File> large;

  std::string_view view() const { return {bytes.get(), size}; }
};

// Reads the files `names` ahead of the copies that use them, in order, on
// worker threads, holding at most kReadAheadWindow bytes. The workers only
// open, read and close files, with every signal blocked; what they find
// goes to the caller, who decides what becomes of it. With no threads, each
// file is read when it is taken.
class ReadAhead {
 public:
  // `names` must stay as it is while the read-ahead lives.
  ReadAhead(FileSystem& files, const NameList& names, int threads);
  // Stops the workers; files not taken are dropped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // File `i` of `names`, taken in order from 0: waits until it is read.
  // Its bytes stay counted in the window until they are given back.
  AheadFile Take(size_t i);
  // Gives back `bytes` of files taken, once they are written.
  void GiveBack(size_t bytes);

  // The reader threads worth starting on `processors` processors: none on
  // one, where the copy itself reads.
  static int ThreadsFor(int processors);

 private:
  struct Slot {
    std::atomic<bool> ready = false;
    AheadFile file;
  };

  void Work();
  // Reads the files [first, end) in order, handing them out as it goes.
  void ReadRun(size_t first, size_t end);
  // Whether file `i` may be read now: room in the ring and the window, or
  // the copy waits for it.
  bool MayRead(size_t i) const;
  // Wakes the workers that wait for room, when some do.
  void WakeWorkers();
  AheadFile Read(size_t i);

  FileSystem& files_;
  const NameList& names_;
  std::vector<Slot> slots_;        // a ring: file i in slot i % size
  std::atomic<size_t> taken_ = 0;  // files taken by the caller
  std::atomic<size_t> held_ = 0;   // bytes read and not taken
  std::atomic<bool> stopping_ = false;
  std::atomic<int> workers_waiting_ = 0;
  std::atomic<bool> caller_waiting_ = false;
  std::mutex mutex_;
  std::condition_variable room_;   // a worker may read on
  std::condition_variable ready_;  // a file has been read
  size_t next_ = 0;                // the next file to claim, under mutex_
  std::vector<std::thread> workers_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_READ_AHEAD_H_
