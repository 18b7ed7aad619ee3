// Every file the run opens is opened without blocking, so that a pipe or a
// device named like one of its files cannot hang it, and is then checked to
// be what it must be before a byte moves.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/descriptors.h"
#include "platform/errno_map.h"
#include "platform/files.h"
#include "platform/retry.h"

namespace msgscan {

namespace {

constexpr char kNotRegular[] = "Not a regular file";
constexpr char kLocking[] = "locking the folder";
constexpr char kSyncing[] = "syncing the folder";
constexpr char kCannotRead[] = "cannot read this folder";
constexpr char kCannotWrite[] = "cannot write in this folder";
constexpr char kSymbolicLink[] = "is a symbolic link";
constexpr char kLinkOut[] =
    "is a symbolic link out of its folder, which is not read";

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name, const struct stat& st)
      : fd_(fd),
        name_(std::move(name)),
        id_{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
        length_(st.st_size) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  FileId Id() override { return id_; }
  int64_t Length() override { return length_; }

  std::string_view Read(size_t n) override {
    // The stream is asked for small chunks; the file is read in large
    // blocks behind them, so a chunk costs no system call of its own and is
    // handed out where it lies.
    const size_t block = std::max(n, kReadAhead);
    if (ahead_size_ < block) {
      auto grown = std::make_unique_for_overwrite<char[]>(block);
      if (ahead_end_ > ahead_start_) {
        std::memcpy(grown.get(), ahead_.get() + ahead_start_,
                    ahead_end_ - ahead_start_);
      }
      ahead_ = std::move(grown);
      ahead_size_ = block;
      ahead_end_ -= ahead_start_;
      ahead_start_ = 0;
    }
    if (ahead_end_ - ahead_start_ < n) {
      // Move what is left to the front and fill up behind it.
      std::memmove(ahead_.get(), ahead_.get() + ahead_start_,
                   ahead_end_ - ahead_start_);
      ahead_end_ -= ahead_start_;
      ahead_start_ = 0;
      while (ahead_end_ < n) {
        size_t got = ReadSome(ahead_.get() + ahead_end_, block - ahead_end_);
        if (got == 0) break;
        ahead_end_ += got;
      }
    }
    size_t take = std::min(n, ahead_end_ - ahead_start_);
    std::string_view bytes(ahead_.get() + ahead_start_, take);
    ahead_start_ += take;
    return bytes;
  }

  size_t ReadAt(int64_t offset, char* dst, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t got = RetryOnInterrupt(
          [&] { return ::pread(fd_, dst + done, n - done, offset + done); });
      if (got < 0) RaiseErrno(errno, name_);
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  void Append(const char* src, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put =
          RetryOnInterrupt([&] { return ::write(fd_, src + done, n - done); });
      if (put < 0) RaiseErrno(errno, name_);
      done += static_cast<size_t>(put);
      appended_ += put;
    }
  }

  void AppendAll(std::span<const std::string_view> pieces) override {
    // writev takes at most IOV_MAX pieces, and may write fewer bytes than
    // asked: go on from where it stopped.
    constexpr size_t kMaxPieces = 1024;
    struct iovec vectors[kMaxPieces];
    size_t next = 0;    // the first piece not yet in `vectors`
    size_t offset = 0;  // bytes of it already written
    while (next < pieces.size()) {
      size_t count = 0;
      for (size_t i = next; i < pieces.size() && count < kMaxPieces; ++i) {
        size_t skip = i == next ? offset : 0;
        vectors[count].iov_base = const_cast<char*>(pieces[i].data() + skip);
        vectors[count].iov_len = pieces[i].size() - skip;
        ++count;
      }
      ssize_t put = RetryOnInterrupt(
          [&] { return ::writev(fd_, vectors, static_cast<int>(count)); });
      if (put < 0) RaiseErrno(errno, name_);
      appended_ += put;
      // Move past what was written.
      size_t left = static_cast<size_t>(put);
      while (next < pieces.size() && left >= pieces[next].size() - offset) {
        left -= pieces[next].size() - offset;
        offset = 0;
        ++next;
      }
      offset += left;
    }
  }

  int64_t Appended() override { return appended_; }

  void Truncate(int64_t length) override {
    if (RetryOnInterrupt([&] { return ::ftruncate(fd_, length); }) != 0) {
      RaiseErrno(errno, name_);
    }
  }

  void Sync() override {
    if (RetryOnInterrupt([&] { return ::fsync(fd_); }) != 0 &&
        errno != EINVAL && errno != EROFS) {
      RaiseErrno(errno, name_);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // Linux closes the descriptor even when close() is interrupted.
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno, name_);
  }

 private:
  static constexpr size_t kReadAhead = 64 * 1024;

  // One read of up to `n` bytes; 0 only at the end of the file.
  size_t ReadSome(char* dst, size_t n) {
    ssize_t got = RetryOnInterrupt([&] { return ::read(fd_, dst, n); });
    if (got < 0) RaiseErrno(errno, name_);
    return static_cast<size_t>(got);
  }

  int fd_;
  const std::string name_;
  const FileId id_;
  const int64_t length_;
  int64_t appended_ = 0;
  std::unique_ptr<char[]> ahead_;
  size_t ahead_size_ = 0;
  size_t ahead_start_ = 0;
  size_t ahead_end_ = 0;
};

class PosixLock : public Lock {
 public:
  PosixLock(int fd, bool held) : fd_(fd), held_(held) {}
  ~PosixLock() override { ::close(fd_); }
  bool held() const override { return held_; }

 private:
  int fd_;
  bool held_;
};

// Whether `err` says that the file system has no locks at all.
bool NoLocksHere(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
}

int OpenFlags(OpenMode mode) {
  constexpr int kAlways = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead:
      return kAlways | O_RDONLY;
    case OpenMode::kReadMessage:  // a link is looked at, not followed
    case OpenMode::kReadOwn:
      return kAlways | O_RDONLY | O_NOFOLLOW;
    case OpenMode::kReadCreate:
      return kAlways | O_RDONLY | O_CREAT | O_NOFOLLOW;
    case OpenMode::kReadAppendCreate:
      return kAlways | O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW;
    case OpenMode::kAppendCreate:
      return kAlways | O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW;
    case OpenMode::kCreateNew:
      return kAlways | O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return kAlways | O_RDONLY;
}

// The error of an open that failed with `err`. A link where none may be
// (ELOOP) and a pipe without a reader (ENXIO) are files of the wrong kind,
// like a directory (EISDIR): the file cannot be had as it is needed.
RunError OpenError(int err, const std::string& name) {
  RunError error = ErrnoError(err, name);
  if (err == ELOOP || err == ENXIO) error.code = kPathFileAccessError;
  if (err == ELOOP) error.about = kSymbolicLink;
  return error;
}

class PosixFileSystemImpl : public FileSystem {
 public:
  // Closes `dir_fd` when it goes, when `owned`.
  explicit PosixFileSystemImpl(int dir_fd, bool owned = false)
      : dir_fd_(dir_fd), owned_(owned) {}
  ~PosixFileSystemImpl() override {
    if (owned_) ::close(dir_fd_);
  }

  std::unique_ptr<Lock> LockDirectory() override {
    return LockAt(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  std::unique_ptr<Lock> LockFile(const std::string& name) override {
    return LockAt(name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                            O_NOCTTY | O_CLOEXEC);
  }

  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) override {
    const mode_t permissions = mode == OpenMode::kCreateNew ? 0644 : 0666;
    int fd = RetryOnInterrupt([&] {
      return ::openat(dir_fd_, name.c_str(), OpenFlags(mode), permissions);
    });
    if (fd < 0 && errno == ELOOP && mode == OpenMode::kReadMessage) {
      fd = OpenLinkInFolder(name);
    }
    if (fd < 0) throw OpenError(errno, name);
    auto fail = [&](const RunError& error) {
      ::close(fd);
      throw error;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(ErrnoError(errno, name));
    if (!S_ISREG(st.st_mode)) {
      fail(FileError(kPathFileAccessError, name, kNotRegular));
    }
    if (mode != OpenMode::kRead && mode != OpenMode::kReadMessage) {
      // Reading and writing wait as usual (on a network file system they
      // may); the flag only kept the open from waiting.
      int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail(ErrnoError(errno, name));
      }
    }
    return std::make_unique<PosixFile>(fd, name, st);
  }

  std::unique_ptr<Directory> OpenDirectory() override;

  std::string FolderPath() override {
    const std::string of = dir_fd_ == AT_FDCWD
                               ? std::string(".")
                               : "/proc/self/fd/" + std::to_string(dir_fd_);
    char* path = ::realpath(of.c_str(), nullptr);
    if (!path) RaiseErrno(errno, of);
    std::string out(path);
    std::free(path);
    return out;
  }

  void MakeFolder(const std::string& path) override {
    if (::mkdirat(dir_fd_, path.c_str(), 0700) == 0) return;
    const int err = errno;
    struct stat st;
    if (err == EEXIST && ::fstatat(dir_fd_, path.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode)) {
      return;
    }
    RaiseErrno(err, path);
  }

  std::optional<int64_t> RegularFileSize(const std::string& name) override {
    struct stat st;
    if (::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;
      RaiseErrno(errno, name);
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }

  std::optional<FileId> FileIdOf(const std::string& name) override {
    struct stat st;
    if (::fstatat(dir_fd_, name.c_str(), &st, 0) != 0) {
      if (errno == ENOENT) return std::nullopt;
      RaiseErrno(errno, name);
    }
    return FileId{static_cast<uint64_t>(st.st_dev),
                  static_cast<uint64_t>(st.st_ino)};
  }

  std::optional<FileFacts> FactsOf(const std::string& name) override {
    struct stat st;
    if (::fstatat(dir_fd_, name.c_str(), &st, 0) != 0) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
        return std::nullopt;
      }
      RaiseErrno(errno, name);
    }
    FileFacts facts;
    facts.type = S_ISREG(st.st_mode)   ? FileFacts::Type::kRegular
                 : S_ISDIR(st.st_mode) ? FileFacts::Type::kFolder
                                       : FileFacts::Type::kOther;
    facts.size = st.st_size;
    facts.modified = st.st_mtim.tv_sec;
    return facts;
  }

  bool Exists(const std::string& name) override {
    struct stat st;
    if (::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      return true;
    }
    if (errno == ENOENT) return false;
    RaiseErrno(errno, name);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (RetryOnInterrupt([&] {
          return ::renameat(dir_fd_, from.c_str(), dir_fd_, to.c_str());
        }) != 0) {
      RaiseErrno(errno, to);
    }
  }

  void Remove(const std::string& name) override {
    if (RetryOnInterrupt(
            [&] { return ::unlinkat(dir_fd_, name.c_str(), 0); }) != 0 &&
        errno != ENOENT) {
      RaiseErrno(errno, name);
    }
  }

  void SyncDirectory() override {
    int fd = RetryOnInterrupt([&] {
      return ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (fd < 0) RaiseErrno(errno, kSyncing);
    const int synced = RetryOnInterrupt([&] { return ::fsync(fd); });
    const int err = errno;
    ::close(fd);
    if (synced != 0 && err != EINVAL && err != EROFS) RaiseErrno(err, kSyncing);
  }

  int FreeDescriptors() override { return FreeDescriptorCount(); }

  FileId DirectoryId() override {
    struct stat st;
    if (::fstat(dir_fd_, &st) != 0) RaiseErrno(errno, ".");
    return FileId{static_cast<uint64_t>(st.st_dev),
                  static_cast<uint64_t>(st.st_ino)};
  }

  std::unique_ptr<FileSystem> OpenFolder(const std::string& path) override {
    int fd = RetryOnInterrupt([&] {
      return ::openat(dir_fd_, path.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    });
    if (fd < 0) {
      RunError error = OpenError(errno, path);
      if (errno == EACCES) error.name = kCannotRead;
      throw error;
    }
    return std::make_unique<PosixFileSystemImpl>(fd, true);
  }

  // Takes the exclusive advisory lock of `name`, opened with `flags`,
  // without waiting.
  std::unique_ptr<Lock> LockAt(const std::string& name, int flags) {
    int fd = RetryOnInterrupt(
        [&] { return ::openat(dir_fd_, name.c_str(), flags, 0666); });
    if (fd < 0) {
      if (errno == ELOOP) throw OpenError(errno, name);
      // A lock file that cannot be made is a folder one cannot write in.
      const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
      RaiseErrno(errno, errno != EACCES ? kLocking
                        : writes        ? kCannotWrite
                                        : kCannotRead);
    }
    if (RetryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      int err = errno;
      if (NoLocksHere(err)) return std::make_unique<PosixLock>(fd, false);
      ::close(fd);
      RunError error = ErrnoError(err, kLocking);
      if (err == EWOULDBLOCK) {
        error.name.clear();
        error.words = kAnotherRun;
      }
      throw error;
    }
    return std::make_unique<PosixLock>(fd, true);
  }

 private:
  // The file that the link `name` names, when that is a file of this
  // folder, opened without following a link again; -1 with errno set
  // otherwise. A link swapped meanwhile cannot lead out: the file opened is
  // the one named in the folder.
  int OpenLinkInFolder(const std::string& name) {
    char target[256];
    const ssize_t n =
        ::readlinkat(dir_fd_, name.c_str(), target, sizeof target - 1);
    if (n < 0) return -1;
    std::string_view to(target, static_cast<size_t>(n));
    while (to.starts_with("./")) to.remove_prefix(2);
    // A target that fills the buffer may have been cut: not a name here.
    const bool cut = static_cast<size_t>(n) >= sizeof target - 1;
    if (cut || to.empty() || to.find('/') != std::string_view::npos ||
        to == "..") {
      RunError error = FileError(kPathFileAccessError, name, nullptr);
      error.about = kLinkOut;
      throw error;
    }
    const std::string in_folder(to);
    return RetryOnInterrupt([&] {
      return ::openat(dir_fd_, in_folder.c_str(),
                      OpenFlags(OpenMode::kReadMessage), 0);
    });
  }

  const int dir_fd_;
  const bool owned_;
};

}  // namespace

// In directory.cc, beside the listing.
std::unique_ptr<Directory> OpenPosixDirectory(int dir_fd);

std::unique_ptr<Directory> PosixFileSystemImpl::OpenDirectory() {
  return OpenPosixDirectory(dir_fd_);
}

FileSystem& PosixFileSystem() {
  static PosixFileSystemImpl file_system(AT_FDCWD);
  return file_system;
}

std::unique_ptr<FileSystem> PosixFileSystemAt(int dir_fd) {
  return std::make_unique<PosixFileSystemImpl>(dir_fd);
}

}  // namespace msgscan
