#ifndef MSGSCAN_SHELL_READ_AHEAD_H_
#define MSGSCAN_SHELL_READ_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/threads.h"
#include "shell/name_list.h"
#include "text/run_error.h"

namespace msgscan::shell {

// Bytes of files read ahead held at most (but for the file the copy waits
// for), buffers and bookkeeping staying within 16 MiB.
inline constexpr size_t kReadAheadWindow = 12 << 20;
// Largest file held whole; a larger one is left to its copy, which reads
// and writes it in pieces, so that memory never grows with a file's size.
inline constexpr size_t kHeldWhole = 1 << 20;
// Readers worth starting for the work of reading on `processors`.
inline constexpr int kMaxReaders = 8;
// Readers at most while reads wait on the disk (a cold folder): each keeps
// one more request in the disk's queue. Measured on a cold folder of
// 100,000 files, 64 came within 1.1 of the best plain reader, 32 within 1.2.
inline constexpr int kMaxWaitingReaders = 64;

// A file as reading it found it.
struct AheadFile {
  // Why it could not be opened or read, when it could not; the bytes read
  // before the failure are kept.
  std::optional<RunError> failure;
  FileId id;
  // Its bytes, when held whole.
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  // Too large to hold: its copy opens it again and copies it in pieces.
  bool large = false;

  std::string_view view() const { return {bytes.get(), size}; }
};

// Reads file `name` of `files` whole, as one copy after another would
// read it: only the bytes it held when opened, in the copy's own blocks,
// the bytes before a failed read kept. A close that fails once the bytes
// are read costs nothing. Never throws: every failure is in the result.
AheadFile ReadWhole(FileSystem& files, std::string_view name);

// Reads the files `names` ahead of the copies that use them, in order, on
// reader threads, holding at most kReadAheadWindow bytes. The readers only
// open, read and close files; what they find goes to the caller, who
// decides what becomes of it. A file a reader cannot have for want of a
// descriptor or of memory is left to the caller, who reads it as one copy
// after another would. With no readers (none asked for, or none that the
// system would start), each file is read when it is taken.
//
// It starts `readers` readers and, each time the caller waits for a file
// while most reads wait on the disk (a cold folder), half as many again, up
// to `most_readers`.
class ReadAhead {
 public:
  // `names` must stay as it is while the read-ahead lives.
  ReadAhead(FileSystem& files, ThreadStarter* threads, const NameList& names,
            int readers, int most_readers);
  // Stops the readers; files not taken are dropped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // File `i` of `names`, taken in order from 0: waits until it is read.
  // Its bytes stay counted in the window until they are given back.
  AheadFile Take(size_t i);
  // Gives back `bytes` of files taken, once they are written.
  void GiveBack(size_t bytes);

  // The readers worth starting on `processors` processors: none on one,
  // where the copy itself reads.
  static int ThreadsFor(int processors);

 private:
  enum class SlotState { kEmpty, kReady, kLeft };
  struct Slot {
    SlotState state = SlotState::kEmpty;
    AheadFile file;
  };

  void StartReader();
  // Whether the reads wait on the disk rather than run: then another
  // reader keeps another read in the disk's queue.
  bool ReadsWait() const REQUIRES(mutex_);
  void Work() EXCLUDES(mutex_);
  // Whether file `i` may be read now: room in the ring and the window, or
  // the copy waits for it.
  bool MayRead(size_t i) const REQUIRES(mutex_);

  FileSystem& files_;
  ThreadStarter* const threads_;
  const NameList& names_;
  const int most_readers_;
  Mutex mutex_;
  std::condition_variable room_;   // a reader may read on
  std::condition_variable ready_;  // a file the caller waits for is read
  // A ring: file i in slot i % size.
  std::vector<Slot> slots_ GUARDED_BY(mutex_);
  size_t next_ GUARDED_BY(mutex_) = 0;   // the next file to claim
  size_t taken_ GUARDED_BY(mutex_) = 0;  // files taken by the caller
  size_t held_ GUARDED_BY(mutex_) = 0;   // bytes read and not given back
  bool stopping_ GUARDED_BY(mutex_) = false;
  int readers_waiting_ GUARDED_BY(mutex_) = 0;
  bool caller_waiting_ GUARDED_BY(mutex_) = false;
  // Files read since a reader was last started, and how often their reads
  // waited.
  size_t files_read_ GUARDED_BY(mutex_) = 0;
  long read_waits_ GUARDED_BY(mutex_) = 0;
  // The caller's alone: files taken out of the ring together, and the
  // next of them to hand out.
  std::vector<Slot> taken_files_;
  size_t next_taken_ = 0;
  // The caller's alone; last, so that the readers go before the rest.
  std::vector<std::unique_ptr<QuietThread>> readers_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_READ_AHEAD_H_
