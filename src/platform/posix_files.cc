#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/errno_map.h"
#include "platform/files.h"

namespace msgscan {

namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int64_t Length() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) RaiseErrno(errno);
    return st.st_size;
  }

  std::string_view Read(size_t n) override {
    // The stream is asked for small chunks; the file is read in large
    // blocks behind them, so a chunk costs no system call of its own and is
    // handed out where it lies.
    if (ahead_.size() < std::max(n, kReadAhead)) {
      ahead_.resize(std::max(n, kReadAhead));
    }
    if (ahead_end_ - ahead_start_ < n) {
      // Move what is left to the front and fill up behind it.
      std::memmove(ahead_.data(), ahead_.data() + ahead_start_,
                   ahead_end_ - ahead_start_);
      ahead_end_ -= ahead_start_;
      ahead_start_ = 0;
      while (ahead_end_ < n) {
        size_t got =
            ReadSome(ahead_.data() + ahead_end_, ahead_.size() - ahead_end_);
        if (got == 0) break;
        ahead_end_ += got;
      }
    }
    size_t take = std::min(n, ahead_end_ - ahead_start_);
    std::string_view bytes(ahead_.data() + ahead_start_, take);
    ahead_start_ += take;
    return bytes;
  }

  size_t ReadAt(int64_t offset, char* dst, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, dst + done, n - done, offset + done);
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  void Append(const char* src, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, src + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno);
      }
      done += static_cast<size_t>(put);
    }
  }

  void Truncate(int64_t length) override {
    if (::ftruncate(fd_, length) != 0) RaiseErrno(errno);
  }

  void Sync() override {
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      RaiseErrno(errno);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno);
  }

 private:
  static constexpr size_t kReadAhead = 64 * 1024;

  // One read of up to `n` bytes; 0 only at the end of the file.
  size_t ReadSome(char* dst, size_t n) {
    while (true) {
      ssize_t got = ::read(fd_, dst, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  int fd_;
  std::vector<char> ahead_;
  size_t ahead_start_ = 0;
  size_t ahead_end_ = 0;
};

class PosixLock : public Lock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixFileSystemImpl : public FileSystem {
 public:
  std::unique_ptr<Lock> LockDirectory() override {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) RaiseErrno(errno);
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      int err = errno;
      ::close(fd);
      RaiseErrno(err);  // EWOULDBLOCK: another run holds it
    }
    return std::make_unique<PosixLock>(fd);
  }

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    int flags = O_CLOEXEC | O_CREAT | O_NONBLOCK | O_NOCTTY;
    flags |= mode == OpenMode::kReadCreate ? O_RDONLY : (O_RDWR | O_APPEND);
    int fd;
    do {
      fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static PosixFileSystemImpl file_system;
  return file_system;
}

}  // namespace msgscan
