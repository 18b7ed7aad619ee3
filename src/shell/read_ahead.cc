// The workers claim files in order, so that the file the caller waits for
// is always claimed, and each holds a reservation of kHeldWhole bytes while
// it reads; a read file then counts its own size until it is taken. So the
// bytes held never pass the window, however the workers race.
#include "shell/read_ahead.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/threads.h"

namespace msgscan::shell {

namespace {

// Files in flight at most: the ring of slots.
constexpr size_t kSlots = 1024;

}  // namespace

int ReadAhead::ThreadsFor(int processors) {
  return processors <= 1 ? 0 : std::min(processors, kMaxReaders);
}

ReadAhead::ReadAhead(FileSystem& files, const NameList& names, int threads)
    : files_(files), names_(names) {
  if (threads <= 0 || names.size() < 2) return;
  slots_.resize(std::min(kSlots, names.size()));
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
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[i % slots_.size()];
  ready_.wait(lock, [&] { return slot.ready; });
  AheadFile file = std::move(slot.file);
  slot.ready = false;
  taken_ = i + 1;
  held_ -= file.size;
  lock.unlock();
  room_.notify_all();
  return file;
}

void ReadAhead::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    room_.wait(lock, [&] {
      return stopping_ || next_ == names_.size() ||
             (next_ < taken_ + slots_.size() &&
              held_ + kHeldWhole <= kReadAheadWindow);
    });
    if (stopping_ || next_ == names_.size()) return;
    const size_t i = next_++;
    held_ += kHeldWhole;
    lock.unlock();
    AheadFile file = Read(i);
    lock.lock();
    held_ = held_ - kHeldWhole + file.size;
    Slot& slot = slots_[i % slots_.size()];
    slot.file = std::move(file);
    slot.ready = true;
    ready_.notify_all();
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
    RunError error(kOutOfStringSpace);
    error.words = "out of memory";
    error.name = name;
    file.failure = error;
    file.bytes.reset();
    file.size = 0;
  }
  return file;
}

}  // namespace msgscan::shell
