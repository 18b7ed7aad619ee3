// The state file is
//   the log lines of the run that wrote it (the bytes its commit appends),
//   the entries, in ascending order: identity (high, low) and count,
//   a trailer: "msgscan-seen", the format version, the sizes of the two
//   parts before it, the log expected (device, inode, and where the lines
//   land in it, with the line end written before them), the checksum of
//   the lines, and the checksum of the entries and the trailer.
// Numbers are little-endian. The lines come first because they are written
// while the run goes, before the entries are known; the committed state
// keeps them, which costs a file as large as one run's new lines.
#include "seen/seen_state.h"

#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "text/run_error.h"

namespace msgscan {

namespace {

constexpr char kMagic[] = "msgscan-seen";
constexpr size_t kMagicSize = sizeof kMagic - 1;
constexpr uint32_t kVersion = 1;
constexpr size_t kEntrySize = 20;
constexpr size_t kLineEndRoom = 4;
constexpr size_t kTrailerSize = 80;
constexpr size_t kChecksummedTrailer = kTrailerSize - 8;
constexpr size_t kBlock = 64 * 1024;

constexpr char kResetHint[] =
    "; msgscan --new --reset starts the folder afresh";

// What the trailer says.
struct Trailer {
  uint32_t version = kVersion;
  uint64_t lines_size = 0;
  uint64_t entry_count = 0;
  FileId log;
  uint64_t log_base = 0;
  std::string line_end;
  uint64_t lines_checksum = 0;
  uint64_t checksum = 0;

  // The bytes the commit appends to the log.
  uint64_t appended() const { return line_end.size() + lines_size; }
};

// Why a file is not a state the program can use.
enum class Flaw { kNone, kShort, kNotState, kVersion, kChecksum, kOrder };

void Put(std::string& out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

uint64_t Get(const char* in, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(in[i]))
             << (8 * i);
  }
  return value;
}

// A running XXH3 64-bit checksum.
class Checksum {
 public:
  Checksum() : state_(XXH3_createState()) {
    if (!state_ || XXH3_64bits_reset(state_) != XXH_OK) throw std::bad_alloc();
  }
  ~Checksum() { XXH3_freeState(state_); }
  Checksum(const Checksum&) = delete;
  Checksum& operator=(const Checksum&) = delete;
  void Add(const char* bytes, size_t n) {
    XXH3_64bits_update(state_, bytes, n);
  }
  uint64_t Value() const { return XXH3_64bits_digest(state_); }

 private:
  XXH3_state_t* state_;
};

// The trailer's bytes before its last checksum.
std::string EncodeTrailer(const Trailer& t) {
  std::string out(kMagic, kMagicSize);
  Put(out, t.version, 4);
  Put(out, t.lines_size, 8);
  Put(out, t.entry_count, 8);
  Put(out, t.log.device, 8);
  Put(out, t.log.inode, 8);
  Put(out, t.log_base, 8);
  Put(out, t.line_end.size(), 4);
  out.append(t.line_end);
  out.append(kLineEndRoom - t.line_end.size(), '\0');
  Put(out, t.lines_checksum, 8);
  return out;
}

void PutEntry(std::string& out, const Identity& identity, uint32_t count) {
  Put(out, identity.high, 8);
  Put(out, identity.low, 8);
  Put(out, count, 4);
}

// Reads exactly `n` bytes at `offset`; false when the file ends first.
bool ReadExactly(File& file, uint64_t offset, char* dst, size_t n) {
  return file.ReadAt(static_cast<int64_t>(offset), dst, n) == n;
}

// Calls `f(offset, n)` for each block of at most kBlock bytes of [from, to),
// in order, until it returns false; whether none did.
template <typename F>
bool InBlocks(uint64_t from, uint64_t to, F f) {
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(to - at, kBlock));
    if (!f(at, n)) return false;
    at += n;
  }
  return true;
}

// Reads `n` bytes of the lines of the temporary state `file` at `offset`;
// its size was checked, so a file that ends first is damaged.
void ReadLines(File& file, const std::string& name, uint64_t offset, char* dst,
               size_t n) {
  if (!ReadExactly(file, offset, dst, n)) {
    throw FileError(kDamagedFile, name, "cut short while read");
  }
}

// Reads the entries of the state `file` whose trailer is `t`, in blocks:
// each block's bytes go to `block`, each entry to `entry`. False when the
// file ends first.
template <typename Block, typename Entry>
bool ForEachEntry(File& file, const Trailer& t, Block block, Entry entry) {
  constexpr size_t kPerBlock = kBlock / kEntrySize;
  std::vector<char> bytes(kPerBlock * kEntrySize);
  for (uint64_t done = 0; done < t.entry_count;) {
    const size_t count = static_cast<size_t>(
        std::min<uint64_t>(t.entry_count - done, kPerBlock));
    if (!ReadExactly(file, t.lines_size + done * kEntrySize, bytes.data(),
                     count * kEntrySize)) {
      return false;
    }
    block(bytes.data(), count * kEntrySize);
    for (size_t i = 0; i < count; ++i) {
      const char* at = bytes.data() + i * kEntrySize;
      entry(Identity{Get(at, 8), Get(at + 8, 8)},
            static_cast<uint32_t>(Get(at + 16, 4)));
    }
    done += count;
  }
  return true;
}

// Reads the trailer and the entries of `file` (into `entries`, when given)
// and checks them.
Flaw ReadState(File& file, Trailer& t, SeenSet* entries) {
  const int64_t length = file.Length();
  if (length < static_cast<int64_t>(kTrailerSize)) return Flaw::kShort;
  const uint64_t room = static_cast<uint64_t>(length) - kTrailerSize;
  char raw[kTrailerSize];
  if (!ReadExactly(file, room, raw, kTrailerSize)) return Flaw::kShort;
  if (std::memcmp(raw, kMagic, kMagicSize) != 0) return Flaw::kNotState;
  const char* at = raw + kMagicSize;
  auto take = [&at](size_t bytes) {
    const uint64_t value = Get(at, bytes);
    at += bytes;
    return value;
  };
  t.version = static_cast<uint32_t>(take(4));
  if (t.version != kVersion) return Flaw::kVersion;
  t.lines_size = take(8);
  t.entry_count = take(8);
  t.log.device = take(8);
  t.log.inode = take(8);
  t.log_base = take(8);
  const uint64_t line_end_size = take(4);
  if (line_end_size > kLineEndRoom) return Flaw::kNotState;
  t.line_end.assign(at, line_end_size);
  at += kLineEndRoom;
  t.lines_checksum = take(8);
  t.checksum = take(8);
  if (t.lines_size > room ||
      t.entry_count > (room - t.lines_size) / kEntrySize ||
      t.lines_size + t.entry_count * kEntrySize != room) {
    return Flaw::kShort;
  }

  // The entries are checked whole before any memory is given to them, so
  // that a damaged count costs nothing.
  Checksum sum;
  bool ordered = true;
  std::optional<Identity> last;
  const bool read = ForEachEntry(
      file, t, [&](const char* bytes, size_t n) { sum.Add(bytes, n); },
      [&](const Identity& identity, uint32_t count) {
        if ((last && !(*last < identity)) || count == 0) ordered = false;
        last = identity;
      });
  if (!read) return Flaw::kShort;
  sum.Add(raw, kChecksummedTrailer);
  if (sum.Value() != t.checksum) return Flaw::kChecksum;
  if (!ordered) return Flaw::kOrder;
  if (entries) {
    *entries = SeenSet(static_cast<size_t>(t.entry_count));
    if (!ForEachEntry(
            file, t, [](const char*, size_t) {},
            [&](const Identity& identity, uint32_t count) {
              entries->AddKnown(identity, count);
            })) {
      return Flaw::kShort;
    }
  }
  return Flaw::kNone;
}

// Reads `n` bytes at `offset` of what the commit of `t` appends to the log:
// its line end, then the lines at the start of `file`.
void ReadAppended(File& file, const std::string& name, const Trailer& t,
                  uint64_t offset, char* dst, size_t n) {
  while (n > 0 && offset < t.line_end.size()) {
    *dst++ = t.line_end[offset++];
    --n;
  }
  if (n > 0) ReadLines(file, name, offset - t.line_end.size(), dst, n);
}

uint64_t LinesChecksum(File& file, uint64_t size) {
  Checksum sum;
  std::vector<char> block(kBlock);
  const bool read = InBlocks(0, size, [&](uint64_t at, size_t n) {
    if (!ReadExactly(file, at, block.data(), n)) return false;
    sum.Add(block.data(), n);
    return true;
  });
  return read ? sum.Value() : ~uint64_t{0};
}

// Whether the log holds, at the place `t` names, the start of what the
// commit appends (all of it, or a part that ends the log); then appends
// the rest, if any is missing.
bool CompleteInLog(File& temp, const std::string& name, const Trailer& t,
                   File& log) {
  const int64_t size = log.Length();
  if (!(log.Id() == t.log) || size < static_cast<int64_t>(t.log_base)) {
    return false;
  }
  const uint64_t total = t.appended();
  const uint64_t present =
      std::min<uint64_t>(static_cast<uint64_t>(size) - t.log_base, total);
  std::vector<char> ours(kBlock);
  std::vector<char> theirs(kBlock);
  const bool same = InBlocks(0, present, [&](uint64_t at, size_t n) {
    ReadAppended(temp, name, t, at, ours.data(), n);
    return ReadExactly(log, t.log_base + at, theirs.data(), n) &&
           std::memcmp(ours.data(), theirs.data(), n) == 0;
  });
  if (!same) return false;
  if (present == total) return true;
  try {
    InBlocks(present, total, [&](uint64_t at, size_t n) {
      ReadAppended(temp, name, t, at, ours.data(), n);
      log.Append(ours.data(), n);
      return true;
    });
    log.Sync();
  } catch (const RunError&) {
    try {
      log.Truncate(size);
    } catch (const RunError&) {
      // The append's failure is the one to report; the next run looks again.
    }
    throw;
  }
  return true;
}

// A commit that a killed run left: completed when the log shows it got
// there (whole, or in part, the rest appended now), dropped otherwise.
void FinishUnfinishedCommit(FileSystem& files, const std::string& log_name,
                            const StateNames& names) {
  if (!files.Exists(names.temp)) return;
  std::unique_ptr<File> temp = files.Open(names.temp, OpenMode::kReadOwn);
  Trailer t;
  bool complete = false;
  if (ReadState(*temp, t, nullptr) == Flaw::kNone &&
      LinesChecksum(*temp, t.lines_size) == t.lines_checksum) {
    if (log_name.empty()) {
      // A reader without a log: a whole state was only to be renamed.
      complete = t.lines_size == 0;
    } else {
      // A whole temporary state was synced before its lines went to the
      // log.
      std::unique_ptr<File> log =
          files.Open(log_name, OpenMode::kReadAppendCreate);
      complete = CompleteInLog(*temp, names.temp, t, *log);
      log->Close();
    }
  }
  temp->Close();
  if (complete) {
    files.Rename(names.temp, names.state);
    files.SyncDirectory();
  } else {
    // Killed before its lines reached the log, or the log was rotated,
    // emptied or written since: its messages are new again.
    files.Remove(names.temp);
  }
}

RunError Damaged(Flaw flaw, const std::string& name) {
  static const std::string kWhy[] = {
      "",
      std::string("is damaged: it is cut short") + kResetHint,
      std::string("is damaged: it is not a seen state") + kResetHint,
      std::string("is of a format this version of msgscan does not know") +
          kResetHint,
      std::string("is damaged: its checksum is wrong") + kResetHint,
      std::string("is damaged: its entries are out of order") + kResetHint,
  };
  RunError error = FileError(kDamagedFile, name, nullptr);
  error.about = kWhy[static_cast<int>(flaw)].c_str();
  return error;
}

}  // namespace

SeenSet LoadSeenState(FileSystem& files, const std::string& log_name,
                      const StateNames& names) {
  FinishUnfinishedCommit(files, log_name, names);
  if (!files.Exists(names.state)) return SeenSet();
  std::unique_ptr<File> file = files.Open(names.state, OpenMode::kReadOwn);
  Trailer t;
  SeenSet seen;
  if (Flaw flaw = ReadState(*file, t, &seen); flaw != Flaw::kNone) {
    throw Damaged(flaw, names.state);
  }
  file->Close();
  return seen;
}

void DropUnfinishedCommit(FileSystem& files, const StateNames& names) {
  files.Remove(names.temp);
}

void CheckStatePlaces(FileSystem& files, const StateNames& names) {
  for (const std::string& name : {names.state, names.temp}) {
    if (files.Exists(name) && !files.RegularFileSize(name)) {
      RunError error = FileError(kPathFileAccessError, name, nullptr);
      error.about =
          "is not a regular file: move it away, and msgscan --new makes it "
          "anew (it removes only what it wrote)";
      throw error;
    }
  }
}

SeenCommit::SeenCommit(FileSystem& files, StateNames names)
    : files_(files), names_(std::move(names)) {
  files_.Remove(names_.temp);
  pending_ = files_.Open(names_.temp, OpenMode::kReadAppendCreate);
}

std::unique_ptr<File> SeenCommit::TakePending() { return std::move(pending_); }

std::optional<RunError> SeenCommit::Commit(std::unique_ptr<File> pending,
                                           CommitLog& log, SeenSet& seen,
                                           bool whole) {
  pending_ = std::move(pending);
  return CommitWith(&log, seen, whole);
}

std::optional<RunError> SeenCommit::CommitAlone(SeenSet& seen, bool whole) {
  return CommitWith(nullptr, seen, whole);
}

std::optional<RunError> SeenCommit::CommitWith(CommitLog* log, SeenSet& seen,
                                               bool whole) {
  File& temp = *pending_;
  Trailer t;
  t.lines_size = static_cast<uint64_t>(temp.Appended());
  if (log) {
    t.log = log->Id();
    t.log_base = static_cast<uint64_t>(log->AppendsAt());
    t.line_end = std::string(log->LineEnd());
  }
  t.lines_checksum = LinesChecksum(temp, t.lines_size);

  // 1. The state after the lines, synced.
  Checksum sum;
  std::string block;
  block.reserve(kBlock + kEntrySize);
  auto write_out = [&] {
    sum.Add(block.data(), block.size());
    temp.Append(block.data(), block.size());
    block.clear();
  };
  seen.ForEachNext(whole, [&](const Identity& identity, uint32_t count) {
    PutEntry(block, identity, count);
    ++t.entry_count;
    if (block.size() >= kBlock) write_out();
  });
  write_out();
  std::string trailer = EncodeTrailer(t);
  sum.Add(trailer.data(), trailer.size());
  Put(trailer, sum.Value(), 8);
  temp.Append(trailer.data(), trailer.size());
  temp.Sync();
  phase_ = Phase::kSynced;

  // 2. The lines to the log, synced as it closes.
  if (log) {
    std::vector<char> lines(kBlock);
    InBlocks(0, t.lines_size, [&](uint64_t at, size_t n) {
      ReadLines(temp, names_.temp, at, lines.data(), n);
      log->Write(std::string_view(lines.data(), n));
      return true;
    });
    log->Close();
  }

  // 3. The state in place.
  temp.Close();
  files_.Rename(names_.temp, names_.state);
  phase_ = Phase::kDone;
  try {
    files_.SyncDirectory();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

void SeenCommit::Close() {
  if (phase_ != Phase::kPending) return;
  phase_ = Phase::kDone;
  try {
    if (pending_) pending_->Close();
    files_.Remove(names_.temp);
  } catch (const RunError&) {
    // The next run drops what is left.
  }
}

}  // namespace msgscan
