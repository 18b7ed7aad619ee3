// The workers claim runs of files in order, read them one after another and
// hand each out through its slot's flag, so that the caller takes a file
// without a lock, and the lock is taken once a run. Before each file a
// worker waits for room in the ring and in the window, unless the copy
// waits for that very file: the bytes held stay within the window (but for
// that one file), and the file the copy needs is never held up. Every flag
// is sequentially consistent: a side that sets its own flag and then reads
// the other's cannot miss a wake-up.
#include "shell/read_ahead.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/threads.h"

namespace msgscan::shell {

namespace {

// Files in flight at most: the ring of slots.
constexpr size_t kSlots = 4096;
// Files a worker claims at a time.
constexpr size_t kRun = 32;

}  // namespace

int ReadAhead::ThreadsFor(int processors) {
  return processors <= 1 ? 0 : std::min(processors, kMaxReaders);
}

ReadAhead::ReadAhead(FileSystem& files, const NameList& names, int threads)
    : files_(files), names_(names) {
  if (threads <= 0 || names.size() < 2) return;
  slots_ = std::vector<Slot>(std::min(kSlots, names.size()));
  for (int i = 0; i < threads; ++i) {
    workers_.push_back(StartQuietThread([this] { Work(); }));
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

AheadFile ReadAhead::Take(size_t i) {
  if (workers_.empty()) return Read(i);
  Slot& slot = slots_[i % slots_.size()];
  if (!slot.ready.load()) {
    // The worker that has this file may be waiting for room: the file the
    // copy waits for may always be read.
    WakeWorkers();
    std::unique_lock lock(mutex_);
    caller_waiting_ = true;
    ready_.wait(lock, [&] { return slot.ready.load(); });
    caller_waiting_ = false;
  }
  AheadFile file = std::move(slot.file);
  slot.ready.store(false);
  taken_.store(i + 1);
  if (i % kRun == 0) WakeWorkers();
  return file;
}

void ReadAhead::GiveBack(size_t bytes) {
  if (workers_.empty()) return;
  held_.fetch_sub(bytes);
  WakeWorkers();
}

void ReadAhead::WakeWorkers() {
  if (workers_waiting_.load() == 0) return;
  std::lock_guard lock(mutex_);
  room_.notify_all();
}

bool ReadAhead::MayRead(size_t i) const {
  const size_t taken = taken_.load();
  if (i == taken) return true;
  return i < taken + slots_.size() &&
         held_.load() + kHeldWhole <= kReadAheadWindow;
}

void ReadAhead::Work() {
  while (true) {
    size_t first;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || next_ == names_.size()) return;
      first = next_;
      next_ = std::min(next_ + kRun, names_.size());
    }
    ReadRun(first, std::min(first + kRun, names_.size()));
  }
}

void ReadAhead::ReadRun(size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    if (!MayRead(i)) {
      std::unique_lock lock(mutex_);
      ++workers_waiting_;
      room_.wait(lock, [&] { return stopping_ || MayRead(i); });
      --workers_waiting_;
      if (stopping_) return;
    }
    if (stopping_) return;
    AheadFile file = Read(i);
    held_.fetch_add(file.size);
    Slot& slot = slots_[i % slots_.size()];
    slot.file = std::move(file);
    slot.ready.store(true);
    if (caller_waiting_.load()) {
      std::lock_guard lock(mutex_);
      ready_.notify_one();
    }
  }
}

AheadFile ReadAhead::Read(size_t i) {
  AheadFile file;
  const std::string name(names_[i]);
  try {
    std::unique_ptr<File> from = files_.Open(name, OpenMode::kRead);
    file.id = from->Id();
    const int64_t length = from->Length();
    if (length > static_cast<int64_t>(kHeldWhole)) {
      file.large = std::move(from);
      return file;
    }
    file.bytes = std::make_unique_for_overwrite<char[]>(
        static_cast<size_t>(std::max<int64_t>(length, 1)));
    // Only the bytes it held when opened: a file that grows meanwhile
    // cannot keep the copy going, and one that shrinks ends early. Read in
    // the copy's own blocks, so that a failed read keeps what came before
    // it, as the copy would have written it.
    while (file.size < static_cast<size_t>(length)) {
      size_t want =
          std::min(static_cast<size_t>(length) - file.size, kCopyBlock);
      size_t got = from->ReadAt(static_cast<int64_t>(file.size),
                                file.bytes.get() + file.size, want);
      if (got == 0) break;
      file.size += got;
    }
    from->Close();
  } catch (const RunError& error) {
    file.failure = error;
  } catch (const std::bad_alloc&) {
    RunError error(kOutOfStringSpace, TakeNoMemoryStep());
    error.words = "out of memory";
    error.name = name;
    file.failure = error;
  }
  return file;
}

}  // namespace msgscan::shell
