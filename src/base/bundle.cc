// libarchive reads the bundle through callbacks that take their bytes from
// the program's own file, so that the bundle is read as every file is, and
// an entry is inflated into one block at a time that the packet counter
// reads; an entry past the bound, or one that claims more than the bundle
// holds, ends with a reason. Where the messages are read too, the
// inflating runs a few blocks ahead on a thread of its own, which only
// inflates: the bound and every reason are the reader's.
#include "base/bundle.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <optional>
#include <utility>

#include "platform/archive_lib.h"
#include "platform/mutex.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

constexpr size_t kBlock = 64 * 1024;
// Blocks inflated ahead of the reader at the most, on the inflating thread.
constexpr size_t kBlocksAhead = 8;

struct Source {
  File* file;
  const ArchiveLib* lib;
};

la_ssize_t ReadBlock(struct archive* a, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  try {
    const std::string_view bytes = source->file->Read(kBlock);
    *buffer = bytes.data();
    return static_cast<la_ssize_t>(bytes.size());
  } catch (const RunError&) {
    source->lib->set_error(a, EIO, "the bundle cannot be read");
    return -1;
  } catch (const std::bad_alloc&) {
    source->lib->set_error(a, ENOMEM, "no memory is left to read it");
    return -1;
  }
}

std::string ErrorOf(const ArchiveLib& lib, struct archive* a) {
  const char* error = lib.error_string(a);
  return error ? error : "it cannot be read";
}

// One piece of a bundle as it is read: an entry begins (its name), a block of
// its bytes, its inflating failed (why), or the bundle ends (why, when it could
// not be read on).
struct Piece {
  enum class Kind { kEntry, kBytes, kEntryFailed, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;
  std::unique_ptr<char[]> block;
  size_t size = 0;
};

// The pieces of a bundle, as libarchive inflates them.
class ArchivePieces {
 public:
  ArchivePieces(const ArchiveLib& lib, File& file)
      : lib_(lib), source_{&file, &lib}, archive_(lib.read_new()) {
    if (!archive_) throw std::bad_alloc();
    lib_.support_format_all(archive_);
    lib_.support_filter_all(archive_);
    if (lib_.open(archive_, &source_, nullptr, ReadBlock, nullptr) !=
        ARCHIVE_OK) {
      ended_ = true;
      why_ = "is no archive that can be read here (" + ErrorOf(lib_, archive_) +
             ")";
    }
  }
  ~ArchivePieces() { lib_.free(archive_); }
  ArchivePieces(const ArchivePieces&) = delete;
  ArchivePieces& operator=(const ArchivePieces&) = delete;

  void Next(Piece& piece) {
    if (ended_) {
      piece.kind = Piece::Kind::kEnd;
      piece.text = why_;
      return;
    }
    if (in_entry_) {
      if (!piece.block) piece.block = std::make_unique<char[]>(kBlock);
      const la_ssize_t n = lib_.data(archive_, piece.block.get(), kBlock);
      if (n > 0) {
        piece.kind = Piece::Kind::kBytes;
        piece.size = static_cast<size_t>(n);
        return;
      }
      in_entry_ = false;
      if (n < 0) {
        // An entry that failed leaves the archive where nothing can be
        // trusted.
        ended_ = true;
        piece.kind = Piece::Kind::kEntryFailed;
        piece.text = "cannot be inflated: " + ErrorOf(lib_, archive_);
        return;
      }
    }
    NextEntry(piece);
  }

 private:
  void NextEntry(Piece& piece) {
    struct archive_entry* header = nullptr;
    const int r = lib_.next_header(archive_, &header);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
      ++entries_;
      in_entry_ = true;
      const char* path = lib_.entry_pathname(header);
      piece.kind = Piece::Kind::kEntry;
      piece.text = path ? path : "";
      return;
    }
    ended_ = true;
    if (r != ARCHIVE_EOF) {
      why_ = entries_ == 0
                 ? "is no archive that can be read here (" +
                       ErrorOf(lib_, archive_) + ")"
                 : "cannot be read past its entry " + std::to_string(entries_) +
                       ": " + ErrorOf(lib_, archive_);
    }
    piece.kind = Piece::Kind::kEnd;
    piece.text = why_;
  }

  const ArchiveLib& lib_;
  Source source_;
  struct archive* const archive_;
  bool ended_ = false;
  bool in_entry_ = false;
  int entries_ = 0;
  std::string why_;
};

// The same pieces, inflated on a thread of their own a few blocks ahead of
// the reader, which decides everything: the thread only inflates, and
// stops when the reader is done.
class PiecesAhead {
 public:
  PiecesAhead(ArchivePieces& pieces, ThreadStarter& threads) : pieces_(pieces) {
    thread_ = threads.Start([this] { Work(); });
  }
  ~PiecesAhead() {
    {
      MutexLock lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.reset();  // waits for the thread
  }
  PiecesAhead(const PiecesAhead&) = delete;
  PiecesAhead& operator=(const PiecesAhead&) = delete;

  // Whether the thread runs; without it, the pieces are read directly.
  bool running() const { return thread_ != nullptr; }

  // The next piece; what `piece` held before goes back to the thread.
  void Next(Piece& piece) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (count_ == 0) WaitFor(lock, reader_waits_);
    std::swap(piece, ahead_[head_]);
    head_ = (head_ + 1) % kBlocksAhead;
    --count_;
    // The thread is woken once half the blocks are taken, not at each.
    if (inflater_waits_ && count_ <= kBlocksAhead / 2) changed_.notify_all();
  }

 private:
  void Work() EXCLUDES(mutex_) {
    Piece piece;
    while (true) {
      try {
        pieces_.Next(piece);
      } catch (...) {
        piece.kind = Piece::Kind::kEnd;
        piece.text = "cannot be read: no memory is left";
      }
      const bool end = piece.kind == Piece::Kind::kEnd ||
                       piece.kind == Piece::Kind::kEntryFailed;
      MutexLock lock(mutex_);
      while (count_ == kBlocksAhead && !stop_) WaitFor(lock, inflater_waits_);
      if (stop_) return;
      std::swap(piece, ahead_[(head_ + count_) % kBlocksAhead]);
      ++count_;
      if (reader_waits_) changed_.notify_all();
      if (end) return;
    }
  }

  // Waits for the other side, saying so in `waits`: each side wakes the
  // other only when it waits, not at every block.
  void WaitFor(MutexLock& lock, bool& waits) REQUIRES(mutex_) {
    waits = true;
    lock.Wait(changed_);
    waits = false;
  }

  ArchivePieces& pieces_;  // the thread's alone while it runs
  Mutex mutex_;
  std::condition_variable changed_;
  std::array<Piece, kBlocksAhead> ahead_ GUARDED_BY(mutex_);
  size_t head_ GUARDED_BY(mutex_) = 0;
  size_t count_ GUARDED_BY(mutex_) = 0;
  bool reader_waits_ GUARDED_BY(mutex_) = false;
  bool inflater_waits_ GUARDED_BY(mutex_) = false;
  bool stop_ GUARDED_BY(mutex_) = false;
  std::unique_ptr<QuietThread> thread_;
};

// Counts the packet an entry holds, as its bytes come.
class EntryCounter {
 public:
  EntryCounter(BundleEntry& entry, const EachBundleMessage& each)
      : entry_(entry),
        counter_(each ? PacketCounter::Each(
                            [&entry, &each](Message& m, const KludgeReader& k,
                                            const PacketFacts& p) {
                              each(entry.name, m, k, p);
                            })
                      : PacketCounter::Each()) {}

  // Takes `bytes`; false when the entry is past the bound, which is said.
  bool Take(std::string_view bytes) {
    entry_.bytes += static_cast<int64_t>(bytes.size());
    if (entry_.bytes > kMostInflated) {
      entry_.why = "inflates to more than 64 MB: the rest is not read";
      return false;
    }
    counter_.Take(bytes);
    return true;
  }
  void End() { entry_.packet = counter_.End(); }

 private:
  BundleEntry& entry_;
  PacketCounter counter_;
};

}  // namespace

BundleFacts ReadBundle(FileSystem& folder, const std::string& name,
                       const EachBundleMessage& each, ThreadStarter* threads) {
  BundleFacts facts;
  const ArchiveLib* const lib = LoadArchiveLib();
  if (!lib) {
    facts.why = "cannot be read here: libarchive cannot be loaded";
    return facts;
  }
  std::unique_ptr<File> file = folder.Open(name, OpenMode::kRead);
  ArchivePieces pieces(*lib, *file);
  std::optional<PiecesAhead> ahead;
  if (threads) ahead.emplace(pieces, *threads);
  const bool on_thread = ahead && ahead->running();
  Piece piece;
  std::optional<EntryCounter> counter;
  while (true) {
    on_thread ? ahead->Next(piece) : pieces.Next(piece);
    if (piece.kind == Piece::Kind::kEnd) {
      if (counter) counter->End();
      facts.why = piece.text;
      break;
    }
    if (piece.kind == Piece::Kind::kEntry) {
      if (counter) counter->End();
      facts.entries.emplace_back().name = piece.text;
      counter.emplace(facts.entries.back(), each);
    } else if (piece.kind == Piece::Kind::kEntryFailed) {
      facts.entries.back().why = piece.text;
      counter->End();
      break;
    } else if (!counter->Take(
                   std::string_view(piece.block.get(), piece.size))) {
      counter->End();
      break;
    }
  }
  return facts;
}

}  // namespace msgscan
