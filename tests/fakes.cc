/*
 * Keeps a folder of files in memory and stands in for the console, program starter, threads and
 * environment, raising the failures a test asks for. Opening a name finds its entry in a map,
 * takes a descriptor and returns a handle that refers to the entry itself, so several handles
 * share bytes, counters and faults. One mutex that is not recursive guards this state: public
 * calls take it, while helpers such as CountChange expect it held. Changes are numbered as they
 * happen, and synced bytes and names are kept apart from the live ones, so that PowerCut can go
 * back to them.
 */
#include "fakes.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/errno_map.h"
#include "text/run_error.h"

namespace msgscan::testing {

namespace {

constexpr char kNotRegular[] = "Not a regular file";

// Raises the injected fault `err` of the file `data`, counting it.
[[noreturn]] void Fault(FakeFileData& data, int err, const std::string& name) {
  // Counted first, because RaiseErrno does not return.
  ++data.faults;
  RaiseErrno(err, name);
}

// One open handle on an entry of the file map. It holds references to the entry and to the file
// system, so both must outlive it; a rename or removal keeps the entry at its address. Open builds
// it with the mutex held and the descriptor already counted, so the constructor does neither.
class FakeFile : public File {
 public:
  FakeFile(FakeFileData& data, const std::string& name, FakeFileSystem& files)
      : data_(data),
        name_(name),
        length_(data.bytes.size()),
        files_(files),
        lock_(*files.lock),
        descriptors_(files.descriptors) {
    data_.open = true;
  }
  // Takes the mutex itself, so a handle must not be destroyed by code that holds it. The
  // descriptor is given back here only if Close has not done so.
  ~FakeFile() override {
    std::lock_guard guard(lock_);
    data_.open = false;
    if (open_) --descriptors_;
  }

  FileId Id() override {
    return FileId{1, reinterpret_cast<uintptr_t>(&data_)};
  }
  // The size at the time of the open: later appends and truncations do not change it.
  int64_t Length() override { return static_cast<int64_t>(length_); }

  // The view points into last_read_, so it holds until the next Read of this handle. The buffer is
  // cut to what was copied, and an empty view means the end of the file.
  std::string_view Read(size_t n) override {
    Delay();
    std::lock_guard guard(lock_);
    CountRead(n);
    last_read_.resize(n);
    size_t got = Copy(position_, last_read_.data(), n);
    last_read_.resize(got);
    position_ += got;
    return last_read_;
  }

  size_t ReadAt(int64_t offset, char* dst, size_t n) override {
    Delay();
    std::lock_guard guard(lock_);
    CountRead(n);
    // Runs before the copy, so bytes the hook changes are the ones this read returns. The mutex is
    // held, so the hook must not call anything that takes it.
    if (data_.on_read_at) data_.on_read_at(offset);
    return Copy(static_cast<size_t>(offset), dst, n);
  }

  void Append(const char* src, size_t n) override {
    std::lock_guard guard(lock_);
    Write(std::string_view(src, n));
  }

  // Each piece is a write of its own, as a writer that goes on from where
  // the system stopped meets a fault at the piece it reached.
  void AppendAll(std::span<const std::string_view> pieces) override {
    std::lock_guard guard(lock_);
    for (std::string_view piece : pieces) Write(piece);
  }

  int64_t Appended() override {
    std::lock_guard guard(lock_);
    return appended_;
  }

  void Truncate(int64_t length) override {
    std::lock_guard guard(lock_);
    files_.CountChange();
    if (data_.fail_truncate) Fault(data_, data_.fail_truncate, name_);
    // What is cut away is room on the disk again.
    const int64_t size = static_cast<int64_t>(data_.bytes.size());
    // With 10 bytes of room, cutting a file from 100 bytes to 40 leaves room for 70. A room of -1
    // has no limit and stays as it is.
    if (data_.room >= 0 && length < size) data_.room += size - length;
    data_.bytes.resize(static_cast<size_t>(length));
  }

  void Sync() override {
    std::lock_guard guard(lock_);
    // Both faults come before NoteSynced, so a sync that fails leaves the disk's copy as it was.
    files_.CountChange();
    if (data_.fail_sync) Fault(data_, data_.fail_sync, name_);
    ++data_.syncs;
    files_.NoteSynced(name_, data_);
  }

  void Close() override {
    std::lock_guard guard(lock_);
    // The descriptor is given back before a fault can be raised, so a failed close still frees it.
    // Clearing open_ keeps a second Close or the destructor from counting it again.
    if (open_) --descriptors_;
    open_ = false;
    if (!data_.open) return;
    data_.open = false;
    ++data_.closes;
    if (data_.fail_close) Fault(data_, data_.fail_close, name_);
  }

 private:
  // Takes the mutex only to read the delay and sleeps without it, so slow reads on several threads
  // overlap. Callers must call it before they lock.
  void Delay() {
    std::chrono::microseconds delay;
    {
      std::lock_guard guard(lock_);
      delay = data_.read_delay;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
  }

  // One write of `bytes`.
  void Write(std::string_view bytes) {
    try {
      files_.CountChange();
    } catch (const FakeKill&) {
      // A killed write of 7 bytes leaves 3 in the file. The kill is then passed on, and neither
      // writes nor appended_ counts it.
      data_.bytes.append(bytes.substr(0, bytes.size() / 2));
      throw;
    }
    ++data_.writes;
    // With room for 4 bytes, a write of 10 stores 4, adds 4 to appended_, and fails with ENOSPC.
    // Room is then 0, so any later write that isn't empty stores nothing and fails too.
    if (data_.room >= 0 && static_cast<int64_t>(bytes.size()) > data_.room) {
      std::string_view fits = bytes.substr(0, static_cast<size_t>(data_.room));
      data_.bytes.append(fits);
      appended_ += static_cast<int64_t>(fits.size());
      data_.room = 0;
      Fault(data_, ENOSPC, name_);
    }
    if (data_.room >= 0) data_.room -= static_cast<int64_t>(bytes.size());
    // The number is compared with the entry's own counter, so it counts writes over all opens of
    // the file, not those of this handle.
    if (data_.fail_write &&
        (data_.fail_write_at == 0 || data_.writes == data_.fail_write_at)) {
      Fault(data_, data_.fail_write, name_);
    }
    data_.write_sizes.push_back(bytes.size());
    data_.bytes.append(bytes);
    appended_ += static_cast<int64_t>(bytes.size());
  }

  // A failing read is counted in reads but not in read_sizes, which holds the sizes asked for
  // rather than those returned.
  void CountRead(size_t n) {
    ++data_.reads;
    if (data_.fail_read &&
        (data_.fail_read_at == 0 || data_.reads == data_.fail_read_at)) {
      Fault(data_, data_.fail_read, name_);
    }
    data_.read_sizes.push_back(n);
  }

  size_t Copy(size_t offset, char* dst, size_t n) {
    // An offset past the end is pulled back to it and copies nothing. In a file of 10 bytes,
    // offset 8 with n of 5 copies 2.
    size_t start = std::min(data_.bytes.size(), offset);
    size_t got = std::min(n, data_.bytes.size() - start);
    std::memcpy(dst, data_.bytes.data() + start, got);
    return got;
  }

  FakeFileData& data_;
  const std::string name_;
  const size_t length_;
  FakeFileSystem& files_;
  std::mutex& lock_;
  int& descriptors_;
  bool open_ = true;  // holds its descriptor
  size_t position_ = 0;
  int64_t appended_ = 0;
  std::string last_read_;
};

// The names of a FakeFileSystem, taken when the listing is opened.
class FakeDirectory : public Directory {
 public:
  FakeDirectory(FakeFileSystem& files, std::vector<std::string> names)
      : files_(files), names_(std::move(names)) {}
  // Gives back the descriptor that OpenDirectory took.
  ~FakeDirectory() override {
    std::lock_guard guard(*files_.lock);
    --files_.descriptors;
  }

  bool Next(std::string_view& name, EntryType& type) override {
    std::lock_guard guard(*files_.lock);
    // The call that finds the end is counted too: with two names, a fail_entry_at of 3 fails in
    // place of the end. A fault leaves at_ alone, so the next call returns the name that was due.
    ++reads_;
    if (files_.fail_entry && reads_ == files_.fail_entry_at) {
      ++files_.faults;
      RaiseErrno(files_.fail_entry);
    }
    if (at_ == names_.size()) return false;
    // The view points into names_, so it holds for the life of the listing.
    name = names_[at_++];
    FakeFileData& data = files_[std::string(name)];
    // A link is listed as unknown, which leaves the caller to ask IsRegular.
    type = data.link ? EntryType::kUnknown : data.type;
    // Each file's data stays where it is, renamed or not: its place is
    // its inode.
    file_ = reinterpret_cast<uintptr_t>(&data);
    return true;
  }

  uint64_t EntryFile() const override { return file_; }

  bool IsRegular(std::string_view name) override {
    std::lock_guard guard(*files_.lock);
    if (!files_.Has(std::string(name))) return false;
    FakeFileData& data = files_[std::string(name)];
    // ENOENT plays a file that vanished after it was listed: the answer is false, with no error
    // raised and no fault counted.
    if (data.fail_stat == ENOENT) return false;
    if (data.fail_stat) Fault(data, data.fail_stat, std::string(name));
    return data.type == EntryType::kRegular;
  }

 private:
  FakeFileSystem& files_;
  std::vector<std::string> names_;
  size_t at_ = 0;
  int reads_ = 0;
  uint64_t file_ = 0;
};

}  // namespace

std::unique_ptr<File> FakeFileSystem::Open(const std::string& name,
                                           OpenMode mode) {
  std::function<void()> on_open;
  {
    std::lock_guard guard(*lock);
    if (Has(name)) on_open = files_[name].on_open;
  }
  // The hook is the test's: it may look at the file system itself.
  if (on_open) on_open();
  std::lock_guard guard(*lock);
  const bool creates = mode != OpenMode::kRead && mode != OpenMode::kReadOwn &&
                       mode != OpenMode::kReadMessage;
  if (!creates && !Has(name)) RaiseErrno(ENOENT, name);
  if (mode == OpenMode::kCreateNew && Has(name)) RaiseErrno(EEXIST, name);
  // For a creating mode this makes the missing entry, empty; the other modes have already been
  // refused.
  FakeFileData* found = &files_[name];
  if (found->fail_open) Fault(*found, found->fail_open, name);
  if (found->link && mode == OpenMode::kReadMessage) {
    // A link leads to `link_to`: followed only to a file of this folder.
    const std::string& to = found->link_to;
    if (to.empty() || to.find('/') != std::string::npos) {
      RunError error = FileError(kPathFileAccessError, name, nullptr);
      error.about = "is a symbolic link out of its folder, which is not read";
      throw error;
    }
    if (!Has(to)) RaiseErrno(ENOENT, name);
    // From here the entry is the link's target, while the handle keeps the link's name for its
    // errors. Only one step is followed: a link to a link raises ELOOP.
    found = &files_[to];
    if (found->link) RaiseErrno(ELOOP, name);
  }
  FakeFileData& data = *found;
  // A kReadMessage open has already moved on to the target, and kRead takes the link's own entry
  // with its bytes. The remaining modes refuse a link.
  if (data.link && mode != OpenMode::kRead && mode != OpenMode::kReadMessage) {
    RunError error = ErrnoError(ELOOP, name);
    error.code = kPathFileAccessError;
    error.about = "is a symbolic link";
    throw error;
  }
  if (data.type != EntryType::kRegular) {
    throw FileError(kPathFileAccessError, name, kNotRegular);
  }
  // Taken after the refusals above, so an open refused there costs no descriptor and is not listed
  // in opened.
  TakeDescriptor();
  ++data.opens;
  opened.push_back(name);
  return std::make_unique<FakeFile>(data, name, *this);
}

// Callers call it before they touch anything, so a change that fails here has not happened; Write
// alone adds half its bytes on a kill. Counting starts at 1, so a kill_at or fail_change_at of 0
// never matches. If both name the same change, the kill wins.
void FakeFileSystem::CountChange() {
  ++changes;
  if (changes == kill_at) throw FakeKill{};
  if (changes == fail_change_at) {
    ++faults;
    RaiseErrno(fail_change);
  }
}

bool FakeFileSystem::Exists(const std::string& name) {
  std::lock_guard guard(*lock);
  return Has(name);
}

std::optional<FileFacts> FakeFileSystem::FactsOf(const std::string& name) {
  std::lock_guard guard(*lock);
  if (folders.contains(name)) {
    return FileFacts{.type = FileFacts::Type::kFolder};
  }
  if (!Has(name)) return std::nullopt;
  const FakeFileData& data = files_[name];
  if (data.fail_stat) RaiseErrno(data.fail_stat, name);
  return FileFacts{.type = data.type == EntryType::kRegular
                               ? FileFacts::Type::kRegular
                               : FileFacts::Type::kOther,
                   .size = static_cast<int64_t>(data.bytes.size()),
                   .modified = data.modified};
}

void FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard guard(*lock);
  CountChange();
  if (fail_rename) {
    ++faults;
    RaiseErrno(fail_rename, to);
  }
  if (!Has(from)) RaiseErrno(ENOENT, from);
  // The file keeps its data where it is, for those who have it open.
  auto node = files_.extract(from);
  // Changing the key of the extracted node moves no data, so open handles stay good. An entry
  // already under the new name must leave the map first, as the insert would otherwise be refused.
  // The disk's names are untouched until a sync.
  node.key() = to;
  if (Has(to)) gone_.push_back(files_.extract(to));
  files_.insert(std::move(node));
}

void FakeFileSystem::Remove(const std::string& name) {
  std::lock_guard guard(*lock);
  CountChange();
  if (fail_remove) {
    ++faults;
    RaiseErrno(fail_remove, name);
  }
  // Removing a missing name is no error, but it still counts as a change.
  if (Has(name)) gone_.push_back(files_.extract(name));
}

void FakeFileSystem::SyncDirectory() {
  std::lock_guard guard(*lock);
  CountChange();
  if (fail_sync_directory) {
    ++faults;
    RaiseErrno(fail_sync_directory);
  }
  ++directory_syncs;
  durable_names_.clear();
  // Only names become durable here. A file whose bytes were never synced comes back from a power
  // cut empty.
  for (const auto& [name, data] : files_) durable_names_[name] = &data;
}

void FakeFileSystem::NoteSynced(const std::string& name, FakeFileData& data) {
  data.synced = data.bytes;
  // The name the file has now: a rename since its open moved it.
  for (const auto& [live, each] : files_) {
    // Found by address, since the handle knows only the name it was opened with.
    if (&each == &data) {
      durable_names_[live] = &data;
      return;
    }
  }
  durable_names_[name] = &data;
}

void FakeFileSystem::MarkDurable() {
  std::lock_guard guard(*lock);
  durable_names_.clear();
  for (auto& [name, data] : files_) {
    data.synced = data.bytes;
    durable_names_[name] = &data;
  }
}

// Collects the live and the displaced entries, then puts each back under its durable name with its
// synced bytes. If "a" was synced and then renamed to "b" with no sync after it, it is "a" again.
void FakeFileSystem::PowerCut() {
  std::lock_guard guard(*lock);
  // Each file keeps its data where it is (its inode), under the name the
  // disk has for it.
  std::vector<std::map<std::string, FakeFileData>::node_type> all =
      std::move(gone_);
  gone_.clear();
  while (!files_.empty()) all.push_back(files_.extract(files_.begin()));
  for (const auto& [name, durable] : durable_names_) {
    for (auto& node : all) {
      // A node already put back is empty, and its mapped() must not be read, so this test comes
      // first.
      if (node.empty() || &node.mapped() != durable) continue;
      node.key() = name;
      node.mapped().bytes = node.mapped().synced;
      node.mapped().open = false;
      files_.insert(std::move(node));
      break;
    }
  }
  // What the disk lost stays, for the files still open.
  for (auto& node : all) {
    if (!node.empty()) gone_.push_back(std::move(node));
  }
  durable_names_.clear();
  // What came back is what the disk holds, so a second power cut starts from these names.
  for (const auto& [name, data] : files_) durable_names_[name] = &data;
  locked = false;
  descriptors = 0;
}

std::vector<std::string> FakeFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, data] : files_) names.push_back(name);
  return names;
}

void FakeFileSystem::TakeDescriptor() {
  // Throws before counting, so a refused open leaves the count right. A limit of 0 refuses every
  // open.
  if (descriptor_limit >= 0 && descriptors >= descriptor_limit) {
    RaiseErrno(EMFILE);
  }
  ++descriptors;
  most_descriptors = std::max(most_descriptors, descriptors);
}

int FakeFileSystem::FreeDescriptors() {
  std::lock_guard guard(*lock);
  if (descriptor_limit < 0) return 1 << 20;
  // The limit may be set below what is already open; the answer is then 0, not a negative number.
  return std::max(0, descriptor_limit - descriptors);
}

std::optional<FileId> FakeFileSystem::FileIdOf(const std::string& name) {
  std::lock_guard guard(*lock);
  if (!Has(name)) return std::nullopt;
  // A link in the folder leads to its file, as the system's does.
  const FakeFileData& data = files_[name];
  if (data.link) {
    if (data.link_to.empty() || !Has(data.link_to)) return std::nullopt;
    // The same value that Id gives for a handle on the target, so a link and its file compare
    // equal.
    return FileId{1, reinterpret_cast<uintptr_t>(&files_[data.link_to])};
  }
  // A file's data stays where it is: its place is its inode.
  return FileId{1, reinterpret_cast<uintptr_t>(&data)};
}

std::optional<int64_t> FakeFileSystem::RegularFileSize(
    const std::string& name) {
  std::lock_guard guard(*lock);
  if (!Has(name)) return std::nullopt;
  const FakeFileData& data = files_[name];
  if (data.link || data.type != EntryType::kRegular) return std::nullopt;
  return static_cast<int64_t>(data.bytes.size());
}

std::unique_ptr<Directory> FakeFileSystem::OpenDirectory() {
  std::lock_guard guard(*lock);
  if (fail_list) {
    ++faults;
    RaiseErrno(fail_list);
  }
  TakeDescriptor();
  std::vector<std::string> names;
  for (const auto& [name, data] : files_) names.push_back(name);
  return std::make_unique<FakeDirectory>(*this, std::move(names));
}

namespace {

class FakeLock : public Lock {
 public:
  // Built by LockDirectory with the mutex held, so it must not lock here; the destructor runs on
  // its own and does.
  FakeLock(FakeFileSystem& files, bool held) : files_(files), held_(held) {
    files_.locked = held;
  }
  ~FakeLock() override {
    std::lock_guard guard(*files_.lock);
    files_.locked = false;
    --files_.descriptors;
  }
  bool held() const override { return held_; }

 private:
  FakeFileSystem& files_;
  bool held_;
};

}  // namespace

std::unique_ptr<Lock> FakeFileSystem::LockDirectory() {
  if (fail_lock) RaiseErrno(fail_lock);
  // With lock_busy_for at 2, two calls are refused and the third gets the lock. Only this counter
  // makes the lock busy: `locked` records the state and is not consulted.
  if (lock_busy_for > 0) {
    --lock_busy_for;
    RunError error = ErrnoError(EWOULDBLOCK, "locking the folder");
    error.name.clear();
    error.words = kAnotherRun;
    throw error;
  }
  std::lock_guard guard(*lock);
  TakeDescriptor();
  // Without locks the caller still gets an object, which uses a descriptor but reports that it is
  // not held.
  return std::make_unique<FakeLock>(*this, !no_locks);
}

namespace {

// A folder of a FakeFileSystem, as OpenFolder hands it out.
class FakeFolder : public FileSystem {
 public:
  explicit FakeFolder(FakeFileSystem& files) : files_(files) {}
  std::unique_ptr<Lock> LockDirectory() override {
    return files_.LockDirectory();
  }
  std::unique_ptr<Lock> LockFile(const std::string& name) override {
    return files_.LockFile(name);
  }
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    return files_.Open(name, mode);
  }
  std::unique_ptr<Directory> OpenDirectory() override {
    return files_.OpenDirectory();
  }
  std::optional<int64_t> RegularFileSize(const std::string& name) override {
    return files_.RegularFileSize(name);
  }
  int FreeDescriptors() override { return files_.FreeDescriptors(); }
  FileId DirectoryId() override { return files_.DirectoryId(); }
  std::string FolderPath() override { return files_.FolderPath(); }
  void MakeFolder(const std::string& path) override { files_.MakeFolder(path); }
  std::optional<FileId> FileIdOf(const std::string& name) override {
    return files_.FileIdOf(name);
  }
  bool Exists(const std::string& name) override { return files_.Exists(name); }
  std::optional<FileFacts> FactsOf(const std::string& name) override {
    return files_.FactsOf(name);
  }
  void Rename(const std::string& from, const std::string& to) override {
    files_.Rename(from, to);
  }
  void Remove(const std::string& name) override { files_.Remove(name); }
  void SyncDirectory() override { files_.SyncDirectory(); }
  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    return files_.OpenFolder(path);
  }

 private:
  FakeFileSystem& files_;
};

}  // namespace

std::unique_ptr<FileSystem> FakeFileSystem::OpenFolder(
    const std::string& path) {
  if (fail_folder) RaiseErrno(fail_folder, path);
  // The whole path is the key and is not walked: "in" and "in/" would be two folders.
  auto found = folders.find(path);
  if (found == folders.end()) RaiseErrno(ENOENT, path);
  return std::make_unique<FakeFolder>(*found->second);
}

FakeFileSystem& FakeFileSystem::Folder(const std::string& path) {
  std::unique_ptr<FakeFileSystem>& folder = folders[path];
  if (!folder) {
    folder = std::make_unique<FakeFileSystem>();
    // "in" below "/fake" gets the path "/fake/in", while an absolute path is kept as given.
    folder->path = path.starts_with('/') ? path : this->path + "/" + path;
  }
  return *folder;
}

std::unique_ptr<QuietThread> FakeThreadStarter::Start(
    std::function<void()> work) {
  // With refuse_after at 2, the third call returns null and throws nothing. Only threads that
  // really started count towards the limit.
  if (refuse_after >= 0 && started >= refuse_after) {
    ++refused;
    return nullptr;
  }
  std::unique_ptr<QuietThread> thread =
      PosixThreadStarter().Start(std::move(work));
  if (thread) ++started;
  return thread;
}

bool FakeConsole::Emit(std::string& block) {
  // Recorded before the failure test, so the size of the list is this write's number and a failed
  // block is listed though it never reaches output.
  write_sizes.push_back(block.size());
  if (fail_at && static_cast<int>(write_sizes.size()) == fail_at) return false;
  output.append(block);
  if (on_write) on_write();
  return true;
}

void FakeProgramStarter::Run(const std::string& program,
                             const std::vector<std::string>& args,
                             const std::string& folder, bool quiet) {
  // A start that fails is not recorded. For the others, folders, quiet and runs grow together, so
  // one index finds the same run in all three.
  if (fail_code) throw RunError(fail_code);
  folders.push_back(folder);
  this->quiet.push_back(quiet);
  std::vector<std::string> run{program};
  run.insert(run.end(), args.begin(), args.end());
  runs.push_back(run);
  // Called last, so the hook can already see its own run in the records.
  if (on_run) on_run();
}

// A variable set to an empty string is returned as such; only a missing one gives nullopt.
std::optional<std::string> FakeEnvironment::Get(const std::string& name) {
  auto found = variables.find(name);
  if (found == variables.end()) return std::nullopt;
  return found->second;
}

CharsetKludges Chrs(const char* identifier, int32_t codepage) {
  CharsetKludges k;
  if (identifier) {
    k.identifier = identifier;
    // Tells an empty identifier from none at all.
    k.has_identifier = true;
  }
  k.codepage = codepage;
  return k;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  if (const char* old = std::getenv("TZ")) saved_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

// Puts the old zone back, or unsets TZ if there was none. TZ belongs to the whole process, so
// nested objects must end in the reverse of the order they were made.
ScopedTimeZone::~ScopedTimeZone() {
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace msgscan::testing
