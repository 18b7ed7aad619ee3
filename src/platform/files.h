#ifndef MSGSCAN_PLATFORM_FILES_H_
#define MSGSCAN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace msgscan {

// Something open that the end of a run closes.
class Closable {
 public:
  virtual ~Closable() = default;
  // Closes it; later calls do nothing. A failure to close is raised.
  virtual void Close() = 0;
};

// An open file. Every failure raises a RunError with the program's code for
// the system error (see errno_map.h), at the checkpoint of the running step.
class File : public Closable {
 public:
  // Length in bytes, as the file system reports it now.
  virtual int64_t Length() = 0;
  // Reads up to `n` bytes where the previous read stopped; fewer, or none,
  // only at the end of the file. The bytes stay valid until the next call.
  virtual std::string_view Read(size_t n) = 0;
  // Reads up to `n` bytes at `offset` without moving the read position.
  virtual size_t ReadAt(int64_t offset, char* dst, size_t n) = 0;
  // Writes all `n` bytes at the end of the file.
  virtual void Append(const char* src, size_t n) = 0;
  // Cuts the file to `length` bytes.
  virtual void Truncate(int64_t length) = 0;
  // Waits until what was written is on the disk. Files that cannot be
  // synced (devices, pipes) pass.
  virtual void Sync() = 0;
};

enum class OpenMode {
  // Reading raw bytes; a missing file is created empty.
  kReadCreate,
  // Reading and appending; a missing file is created.
  kReadAppendCreate,
};

// An exclusive lock held until the object goes.
class Lock {
 public:
  virtual ~Lock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Takes the exclusive advisory lock of the current directory, without
  // waiting. Held by another run: error 70.
  virtual std::unique_ptr<Lock> LockDirectory() = 0;
  // Opens `name`, relative to the current directory. Opening never waits
  // (a pipe named like the stream does not hang the run).
  virtual std::unique_ptr<File> Open(const std::string& name,
                                     OpenMode mode) = 0;
};

// The file system of the process, through POSIX calls.
FileSystem& PosixFileSystem();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_FILES_H_
