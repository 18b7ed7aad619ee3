#ifndef MSGSCAN_PLATFORM_FILES_H_
#define MSGSCAN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/directory.h"

namespace msgscan {

// Something open that the end of a run closes.
class Closable {
 public:
  virtual ~Closable() = default;
  // Closes it; later calls do nothing. A failure to close is raised.
  virtual void Close() = 0;
};

// Which file an open file is: two names of one file give the same.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a look at a file tells: what it is, its size and when it last
// changed (seconds since the epoch).
struct FileFacts {
  enum class Type { kRegular, kFolder, kOther };  // other: a device, a FIFO
  Type type = Type::kRegular;
  int64_t size = 0;
  int64_t modified = 0;
};

// An open file. Every failure raises a RunError with the program's code for
// the system error (see errno_map.h) and the file's name, which the step it
// is raised in gives its checkpoint.
class File : public Closable {
 public:
  virtual FileId Id() = 0;
  // Length in bytes when the file was opened.
  virtual int64_t Length() = 0;
  // Reads up to `n` bytes where the previous read stopped; fewer, or none,
  // only at the end of the file. The bytes stay valid until the next call.
  virtual std::string_view Read(size_t n) = 0;
  // Reads up to `n` bytes at `offset` without moving the read position;
  // fewer only at the end of the file.
  virtual size_t ReadAt(int64_t offset, char* dst, size_t n) = 0;
  // Writes all `n` bytes at the end of the file.
  virtual void Append(const char* src, size_t n) = 0;
  // Writes all the bytes of `pieces`, in order, at the end of the file, in
  // as few writes as it can.
  virtual void AppendAll(std::span<const std::string_view> pieces) = 0;
  // Bytes that reached the file through Append, a failed one's included.
  virtual int64_t Appended() = 0;
  // Cuts the file to `length` bytes.
  virtual void Truncate(int64_t length) = 0;
  // Waits until what was written is on the disk. Files that cannot be
  // synced (devices, pipes) pass.
  virtual void Sync() = 0;
};

// How a file is opened. Every file must be a regular one: anything else
// (a directory, a pipe, a device) is refused with error 75. The files that
// are created when missing are never opened through a symbolic link, so a
// link in their place is refused the same way and nothing outside the
// directory is created or written.
// What a lock held by another run says.
inline constexpr char kAnotherRun[] = "another run is scanning this folder";
// The same of a base, whose runs lock the log beside it.
inline constexpr char kAnotherRunOnBase[] = "another run is reading this base";
// The same of a reader other than the report, which locks its own state.
inline constexpr char kAnotherReader[] =
    "another run of this reader is reading this area";

enum class OpenMode {
  // Reading a file that must exist (a link to a regular file will do).
  kRead,
  // Reading a message file of the folder: a symbolic link is followed
  // only to a file of the same folder (a target without a '/'), so that no
  // file outside the folder is read through one; the file read is the one
  // checked.
  kReadMessage,
  // Reading a file of the run's own that must exist; a link is refused.
  kReadOwn,
  // Reading raw bytes; a missing file is created empty.
  kReadCreate,
  // Reading and appending; a missing file is created.
  kReadAppendCreate,
  // Appending; a missing file is created.
  kAppendCreate,
  // Writing a new file, which nothing may have the name of (EEXIST, and a
  // symbolic link is not followed), readable by all (0644 less the umask):
  // a file that someone else can have planted first is never written.
  kCreateNew,
};

// An exclusive lock held until the object goes.
class Lock {
 public:
  virtual ~Lock() = default;
  // False when the file system has no locks to give (some network file
  // systems): the run goes on unlocked.
  virtual bool held() const { return true; }
};

// The files of the current directory. A FileSystem, and each of its Files,
// may be used from several threads at once (the gathering reads files ahead
// on threads of its own); one File is used by one thread at a time.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Takes the exclusive advisory lock of the directory, without waiting.
  // Held by another run: error 70. On a file system without locks, a lock
  // that is not held.
  virtual std::unique_ptr<Lock> LockDirectory() = 0;
  // The same on the file `name` (created when missing, never through a
  // symbolic link), for a run that shares its directory with others.
  virtual std::unique_ptr<Lock> LockFile(const std::string& name) = 0;
  // Opens `name`. Opening never waits (a pipe named like a message does not
  // hang the run).
  virtual std::unique_ptr<File> Open(const std::string& name,
                                     OpenMode mode) = 0;
  // The directory's listing.
  virtual std::unique_ptr<Directory> OpenDirectory() = 0;
  // The size of the regular file `name`, not through a symbolic link; none
  // when there is no such file or it is not a regular one.
  virtual std::optional<int64_t> RegularFileSize(const std::string& name) = 0;
  // Which file `name` leads to now (through a symbolic link); none when
  // nothing is there.
  virtual std::optional<FileId> FileIdOf(const std::string& name) = 0;
  // Whether the directory has an entry `name` of any kind (a symbolic
  // link is not followed).
  virtual bool Exists(const std::string& name) = 0;
  // What a look at `name` (through a symbolic link) tells, without opening
  // it; none when nothing is there.
  virtual std::optional<FileFacts> FactsOf(const std::string& name) = 0;
  // Gives the file `from` the name `to`, in one step, in place of the file
  // that had it.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes the entry `name`; one that is not there is no failure.
  virtual void Remove(const std::string& name) = 0;
  // Waits until the directory's entries (a rename, a new file) are on the
  // disk.
  virtual void SyncDirectory() = 0;
  // How many more files the process may have open at once, as far as it
  // can tell now (its limit less those open); at least 0.
  virtual int FreeDescriptors() = 0;
  // Which directory this is, whatever path led to it.
  virtual FileId DirectoryId() = 0;
  // Its absolute path, without links.
  virtual std::string FolderPath() = 0;
  // Makes the folder `path` (relative to this one, or absolute), readable
  // by its owner alone; one that is there already is no failure.
  virtual void MakeFolder(const std::string& path) = 0;
  // The files of the folder `path` (relative to this one, or absolute),
  // held open for as long as the result lives. A missing folder raises
  // error 76, one that cannot be read 75.
  virtual std::unique_ptr<FileSystem> OpenFolder(const std::string& path) = 0;
};

// The file system of the process, through POSIX calls, in the current
// directory.
FileSystem& PosixFileSystem();

// The same in the directory `dir_fd`, which stays the caller's.
std::unique_ptr<FileSystem> PosixFileSystemAt(int dir_fd);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_FILES_H_
