#ifndef MSGSCAN_TESTS_FAKES_H_
#define MSGSCAN_TESTS_FAKES_H_

// Platform fakes for the unit tests: files in memory that can fail on
// demand, a console that keeps what was written, a fixed clock and
// environment. The file system may be used from several threads at once.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/charset.h"
#include "source/message.h"

namespace msgscan::testing {

// The contents and the injected faults of one file in memory.
// Keeps the pieces of a message's text, as a source reads them.
struct TextCollector : TextSink {
  std::string bytes;
  void Take(std::string_view piece) override { bytes.append(piece); }
};

struct FakeFileData {
  std::string bytes;
  // The bytes as the disk has them: as they were at the file's last sync
  // (see FakeFileSystem::PowerCut).
  std::string synced;
  // What the directory's listing says it is. A file of another type cannot
  // be opened where a regular file is needed.
  EntryType type = EntryType::kRegular;
  // A symbolic link (to a regular file): refused where links are.
  bool link = false;
  // Where a link leads, for a message file's open; empty for a link out of
  // the folder.
  std::string link_to;
  // When it last changed, in seconds since the epoch.
  int64_t modified = 0;
  // errno for the next reads, writes, opens or truncations; 0 for none.
  int fail_read = 0;
  int fail_write = 0;
  int fail_open = 0;
  int fail_truncate = 0;
  int fail_sync = 0;
  int fail_close = 0;
  // errno for the directory's look at the file's type; 0 for none.
  int fail_stat = 0;
  // Called at each open, before anything else happens to the file.
  std::function<void()> on_open;
  // Called at each ReadAt of the file, with its offset, before it reads
  // (under the file system's lock: it may change any file's bytes).
  std::function<void(int64_t)> on_read_at;
  // The write or read that fails, counting from 1; 0 for every one.
  int fail_write_at = 0;
  int fail_read_at = 0;
  // Bytes the file may still grow by before its disk is full, whatever the
  // writes are like; -1 for no end. A write that would pass it is short:
  // it writes what fits, then fails with ENOSPC, as on a disk that fills
  // in the middle of a large write.
  int64_t room = -1;
  // How long each read of the file takes.
  std::chrono::microseconds read_delay{0};
  // What happened to the file, the injected faults that were raised first.
  int faults = 0;
  std::vector<size_t> read_sizes;
  std::vector<size_t> write_sizes;
  int writes = 0;
  int reads = 0;
  int opens = 0;
  int syncs = 0;
  int closes = 0;
  bool open = false;
};

// What a fake file system throws where the process is killed: no handler
// of the program takes it.
struct FakeKill {};

// A directory of files in memory, listed in the order of their names.
class FakeFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override;
  std::unique_ptr<Lock> LockDirectory() override;
  std::unique_ptr<Lock> LockFile(const std::string&) override {
    return LockDirectory();
  }
  std::unique_ptr<Directory> OpenDirectory() override;
  std::optional<int64_t> RegularFileSize(const std::string& name) override;
  std::optional<FileId> FileIdOf(const std::string& name) override;
  int FreeDescriptors() override;
  // Each fake directory is its own: told apart by where it lies.
  FileId DirectoryId() override {
    return FileId{1, reinterpret_cast<uintptr_t>(this)};
  }
  std::string FolderPath() override { return path; }
  // Makes the folder of `folders`, as Folder does.
  void MakeFolder(const std::string& folder) override { Folder(folder); }
  bool Exists(const std::string& name) override;
  std::optional<FileFacts> FactsOf(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& name) override;
  void SyncDirectory() override;
  // A folder of `folders`; one that is not there raises ENOENT, or
  // `fail_folder` when that is set.
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override;

  // The folders below this one, by path.
  std::map<std::string, std::unique_ptr<FakeFileSystem>> folders;
  // Its absolute path (a folder of `folders` has its path below it).
  std::string path = "/fake";
  int fail_folder = 0;
  // The folder `path`, made when missing. For the test's own thread.
  FakeFileSystem& Folder(const std::string& path);

  // Takes one descriptor, under `lock`: EMFILE when none is left.
  void TakeDescriptor();
  // Counts one change to the files (a write, a truncation, a sync, a
  // rename, a removal), under `lock`; throws FakeKill at the one numbered
  // `kill_at`, and raises `fail_change` at the one numbered
  // `fail_change_at`.
  void CountChange();

  // The disk's own: everything as it stands now is on the disk, the files'
  // bytes and their names.
  void MarkDurable();
  // The power goes, and comes back: each file has the bytes of its last
  // sync, and the folder the names of its last sync, where a file's sync
  // keeps its own name too (as ext4 and XFS do); a file whose name was
  // never synced is gone, and a rename or a removal that no sync of the
  // folder followed is undone. For the test's own thread, once the run is
  // over.
  void PowerCut();

  // errno for renames, removals and syncs of the directory; 0 for none.
  int fail_rename = 0;
  int fail_remove = 0;
  int fail_sync_directory = 0;
  int directory_syncs = 0;
  // The change at which the process is killed, counting from 1; 0 for
  // none. A write killed has written half of its bytes.
  int kill_at = 0;
  int fail_change_at = 0;
  int fail_change = 0;
  int changes = 0;

  // errno for taking the directory lock; 0 for none.
  int fail_lock = 0;
  // How many more times the lock is refused as another run's.
  int lock_busy_for = 0;
  // A file system that has no locks to give.
  bool no_locks = false;
  bool locked = false;
  // errno for opening the directory's listing; 0 for none.
  int fail_list = 0;
  // errno for the listing's read of entry `fail_entry_at` (counting from
  // 1); 0 for none.
  int fail_entry = 0;
  int fail_entry_at = 0;
  // Faults of the listing that were raised.
  int faults = 0;
  // Descriptors the process may have open at once, counting the files,
  // the lock and the listing open on the fake; -1 for no limit. An open
  // beyond it fails with EMFILE.
  int descriptor_limit = -1;
  // Descriptors open now, and the most that were open at once.
  int descriptors = 0;
  int most_descriptors = 0;

  // Taken by every call of the file system and its files, whichever thread
  // makes it (shared, so that a fake can be assigned a fresh one).
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

  // The file `name`, made empty when missing. For the test's own thread,
  // while no other uses the file system.
  FakeFileData& operator[](const std::string& name) { return files_[name]; }
  bool Has(const std::string& name) const { return files_.count(name) > 0; }
  // Names in the order of the listing.
  std::vector<std::string> Names() const;
  // Names in the order they were opened.
  std::vector<std::string> opened;

 private:
  std::map<std::string, FakeFileData> files_;
  // Files renamed over or removed, kept for those still open.
  std::vector<std::map<std::string, FakeFileData>::node_type> gone_;
  // The names the disk has, and the files they lead to.
  std::map<std::string, const FakeFileData*> durable_names_;

 public:
  // A sync of the file `data`, now named `name`: its bytes and its name are
  // on the disk. Under `lock`.
  void NoteSynced(const std::string& name, FakeFileData& data);
};

// A console whose output is kept: `output` has what was handed on (the
// blocks of the console's policy; Flush hands on the rest).
class FakeConsole : public Console {
 public:
  explicit FakeConsole(bool terminal = false) : terminal_(terminal) {}
  bool IsTerminal() override { return terminal_; }

  std::string output;
  std::string errors;  // what went to standard error
  // How much had been written at each wait for a key.
  std::vector<size_t> waits_at;
  std::vector<size_t> write_sizes;
  // The one write that fails (counting from 1); 0 for none.
  int fail_at = 0;
  // Called after each write that went out.
  std::function<void()> on_write;
  // The monotonic clock a terminal's flush interval is read on, and what
  // passes at each reading (kTerminalFlushNanos: a terminal gets every
  // item at once).
  int64_t nanos = 0;
  int64_t tick = 0;

 protected:
  bool Emit(std::string& block) override;
  void EmitError(std::string_view line) override { errors.append(line); }
  void AwaitKey() override { waits_at.push_back(output.size()); }
  int64_t Nanos() override { return nanos += tick; }

 private:
  bool terminal_;
};

class FakeClock : public Clock {
 public:
  WallTime Now() override { return now; }
  // Lets no time pass; says how long it was asked to.
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  WallTime now;
  std::vector<int> pauses;
};

class FakeEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override;
  bool Utf8Locale() override { return utf8; }
  int Processors() override { return processors; }

  std::map<std::string, std::string> variables;
  std::optional<std::string> UserHome() override { return home; }
  bool Superuser() override { return superuser; }
  std::string HostName() override { return host; }

  bool utf8 = true;
  int processors = 1;
  std::optional<std::string> home = "/home/sysop";
  bool superuser = false;
  std::string host = "fakehost";
};

class FakeProgramStarter : public ProgramStarter {
 public:
  void Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& folder, bool quiet) override;

  // Whether each run's output was to go nowhere.
  std::vector<bool> quiet;

  // The folder of each run.
  std::vector<std::string> folders;
  // Each run as the program followed by its arguments.
  std::vector<std::vector<std::string>> runs;
  // The error code a start raises; 0 for none.
  int32_t fail_code = 0;
  // Called at each run, as the started program.
  std::function<void()> on_run;
};

// Starts real threads, or refuses as a system out of tasks or memory would.
class FakeThreadStarter : public ThreadStarter {
 public:
  std::unique_ptr<QuietThread> Start(std::function<void()> work) override;

  // Threads it starts before it refuses every one; -1 for no end.
  int refuse_after = -1;
  std::atomic<int> started = 0;
  std::atomic<int> refused = 0;
};

// A stop flag that a test raises where it likes.
class FakeStop : public StopFlag {
 public:
  int Signal() override { return signal; }
  std::atomic<int> signal = 0;
};

// Every fake of the platform at once, for a run on them.
struct FakePlatform {
  FakeFileSystem files;
  FakeConsole console{false};
  FakeClock clock;
  FakeEnvironment environment;
  FakeProgramStarter programs;
  FakeStop stop;
  FakeThreadStarter threads;

  // The platform made of these fakes, and the C library's character sets.
  Platform platform() {
    return Platform{files,       console,  clock,
                    environment, programs, SystemCharsets(),
                    stop,        threads,  {}};
  }
};

// What a text's kludges say: CHRS `identifier` (none when null) and
// CODEPAGE `codepage` (none when -1).
CharsetKludges Chrs(const char* identifier, int32_t codepage = -1);

// Sets TZ for the life of the object, so local times are predictable.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();

 private:
  std::optional<std::string> saved_;
};

}  // namespace msgscan::testing

#endif  // MSGSCAN_TESTS_FAKES_H_
