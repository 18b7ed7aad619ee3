// Everything the readers and the caller share is under one mutex. A file
// costs a few microseconds to read, so the mutex is taken for runs of files:
// a reader claims a run, reads it, and hands it in at once, and the caller
// takes every file that is ready when it takes the one it needs.
//
// A reader that waits for room does so before it claims a file, never with
// a file claimed: the file the caller needs next is always claimed by a
// reader that is reading it, or free to claim whatever the window holds.
#include "shell/read_ahead.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>

#include "shell/append_file.h"

namespace msgscan::shell {

namespace {

// Files in flight at most: the ring of slots.
constexpr size_t kSlots = 4096;
// Files a reader claims at a time, and the bytes it reads before it hands
// in what it has read of them.
constexpr size_t kRun = 8;
constexpr size_t kRunBytes = 256 * 1024;

// Whether `file` failed for want of something a reader holds or competes
// for (a descriptor, memory): one copy after another might not fail there.
bool WantedRoom(const AheadFile& file) {
  if (!file.failure) return false;
  const int err = file.failure->err;
  return err == EMFILE || err == ENFILE || err == ENOMEM ||
         (err == 0 && file.failure->code == kOutOfStringSpace);
}

}  // namespace

AheadFile ReadWhole(FileSystem& files, std::string_view name) {
  AheadFile file;
  try {
    const std::string path(name);
    std::unique_ptr<File> from = files.Open(path, OpenMode::kReadMessage);
    file.id = from->Id();
    const int64_t length = from->Length();
    if (length > static_cast<int64_t>(kHeldWhole)) {
      file.large = true;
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
    try {
      from->Close();
    } catch (const RunError&) {
      // Every byte is read: the copy has what it needs.
    }
  } catch (const RunError& error) {
    file.failure = error;
  } catch (const std::bad_alloc&) {
    file.bytes.reset();
    file.size = 0;
    // Given its step where the copy meets it.
    file.failure = RunError(kOutOfStringSpace);
    file.failure->words = "out of memory";
    try {
      file.failure->name = name;
    } catch (const std::bad_alloc&) {
      // The reason stands without the name.
    }
  }
  return file;
}

int ReadAhead::ThreadsFor(int processors) {
  return processors <= 1 ? 0 : std::min(processors, kMaxReaders);
}

ReadAhead::ReadAhead(FileSystem& files, ThreadStarter* threads,
                     const NameList& names, int readers, int most_readers)
    : files_(files),
      threads_(threads),
      names_(names),
      most_readers_(names.size() < 2 ? 0 : std::max(readers, most_readers)) {
  if (readers <= 0 || names.size() < 2) return;
  {
    MutexLock lock(mutex_);
    slots_.resize(std::min(kSlots, names.size()));
  }
  for (int i = 0; i < readers; ++i) StartReader();
}

ReadAhead::~ReadAhead() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  readers_.clear();  // waits for each
}

void ReadAhead::StartReader() {
  if (!threads_ || static_cast<int>(readers_.size()) >= most_readers_) return;
  // A reader the system will not start is no failure: the ones there are
  // read, down to none, when the caller reads for itself.
  std::unique_ptr<QuietThread> reader = threads_->Start([this] { Work(); });
  if (reader) readers_.push_back(std::move(reader));
}

AheadFile ReadAhead::Take(size_t i) {
  if (readers_.empty()) return ReadWhole(files_, names_[i]);
  if (next_taken_ == taken_files_.size()) {
    taken_files_.clear();
    next_taken_ = 0;
    MutexLock lock(mutex_);
    Slot* slot = &slots_[i % slots_.size()];
    if (slot->state == SlotState::kEmpty && ReadsWait()) {
      // The copy waits on the disk: each more reader keeps one more read in
      // its queue. Half as many again, so that a cold folder soon has all.
      files_read_ = 0;
      read_waits_ = 0;
      for (size_t more = readers_.size() / 2 + 1; more > 0; --more) {
        StartReader();
      }
    }
    while (slot->state == SlotState::kEmpty) {
      // The reader that has this file may be waiting for room: the file
      // the copy waits for may always be read.
      caller_waiting_ = true;
      if (readers_waiting_ > 0) room_.notify_all();
      lock.Wait(ready_);
    }
    caller_waiting_ = false;
    // This file and every one after it that is ready.
    for (size_t at = i; at < names_.size(); ++at) {
      slot = &slots_[at % slots_.size()];
      if (slot->state == SlotState::kEmpty) break;
      taken_files_.push_back(std::move(*slot));
      slot->state = SlotState::kEmpty;
      taken_ = at + 1;
    }
    if (readers_waiting_ > 0) room_.notify_all();
  }
  Slot& taken = taken_files_[next_taken_++];
  if (taken.state == SlotState::kLeft) {
    // A reader could not have it; the copy reads it as it would have
    // alone, and gives its bytes back like any other's.
    AheadFile file = ReadWhole(files_, names_[i]);
    MutexLock lock(mutex_);
    held_ += file.size;
    return file;
  }
  return std::move(taken.file);
}

void ReadAhead::GiveBack(size_t bytes) {
  if (readers_.empty()) return;
  MutexLock lock(mutex_);
  const size_t before = held_;
  held_ -= bytes;
  // Readers that wait for room are woken once a quarter of the window is
  // free again, not at each file given back: behind a caller slower than
  // they are, waking them all at each file costs more than the reading.
  // A caller that waits for a file wakes them itself (Take).
  constexpr size_t kLowWater = kReadAheadWindow - kReadAheadWindow / 4;
  if (readers_waiting_ > 0 && before > kLowWater && held_ <= kLowWater) {
    room_.notify_all();
  }
}

bool ReadAhead::ReadsWait() const {
  // A file in the page cache is read without a wait; one on a cold disk
  // waits once or more.
  return static_cast<int>(readers_.size()) < most_readers_ &&
         files_read_ >= kRun &&
         read_waits_ * 2 > static_cast<long>(files_read_);
}

bool ReadAhead::MayRead(size_t i) const {
  if (i == taken_) return true;
  return i < taken_ + slots_.size() && held_ + kHeldWhole <= kReadAheadWindow;
}

// A reader's loop: each wait and each piece of work under one lock, which
// reads more plainly whole than split across functions.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void ReadAhead::Work() {
  std::array<AheadFile, kRun> run;
  MutexLock lock(mutex_);
  while (true) {
    while (!stopping_ && next_ < names_.size() && !MayRead(next_)) {
      ++readers_waiting_;
      lock.Wait(room_);
      --readers_waiting_;
    }
    if (stopping_ || next_ == names_.size()) return;
    const size_t first = next_;
    const size_t end = std::min({first + kRun, names_.size(),
                                 std::max(taken_ + slots_.size(), first + 1)});
    next_ = end;
    for (size_t i = first; i < end;) {
      // The first file of the run not read is the first the caller may
      // wait for: it may always be read, so waiting here holds up no one.
      while (!stopping_ && !MayRead(i)) {
        ++readers_waiting_;
        lock.Wait(room_);
        --readers_waiting_;
      }
      if (stopping_) return;
      lock.Unlock();
      const size_t from = i;
      const long waits = VoluntaryWaits();
      long waited = 0;
      for (size_t bytes = 0; i < end && bytes < kRunBytes;) {
        run[i - first] = ReadWhole(files_, names_[i]);
        bytes += run[i - first].size;
        ++i;
        // A read that waited on the disk is handed in at once: the copy
        // may be waiting for it.
        waited = VoluntaryWaits() - waits;
        if (waited > 0) break;
      }
      lock.Lock();
      files_read_ += i - from;
      read_waits_ += waited;
      for (size_t at = from; at < i; ++at) {
        AheadFile& file = run[at - first];
        Slot& slot = slots_[at % slots_.size()];
        if (WantedRoom(file)) {
          slot.state = SlotState::kLeft;
        } else {
          held_ += file.size;
          slot.file = std::move(file);
          slot.state = SlotState::kReady;
        }
      }
      if (caller_waiting_) ready_.notify_one();
    }
  }
}

}  // namespace msgscan::shell
