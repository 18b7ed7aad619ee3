#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/errno_map.h"
#include "platform/retry.h"

namespace msgscan {

namespace {

// What a failure to list the directory is reported as.
constexpr char kReading[] = "reading the folder";

class PosixDirectory : public Directory {
 public:
  explicit PosixDirectory(DIR* dir) : dir_(dir) {}
  ~PosixDirectory() override { ::closedir(dir_); }

  bool Next(std::string_view& name, EntryType& type) override {
    // The end of the listing and a failed read both give null; only errno
    // tells them apart.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir_)) {
      name = entry->d_name;
      if (name == "." || name == "..") continue;
      file_ = entry->d_ino;
      switch (entry->d_type) {
        case DT_REG:
          type = EntryType::kRegular;
          break;
        case DT_LNK:
        case DT_UNKNOWN:
          type = EntryType::kUnknown;
          break;
        default:
          type = EntryType::kOther;
      }
      return true;
    }
    if (errno != 0) RaiseErrno(errno, kReading);
    return false;
  }

  uint64_t EntryFile() const override { return file_; }

  bool IsRegular(std::string_view name) override {
    const std::string path(name);
    struct stat st;
    if (::fstatat(::dirfd(dir_), path.c_str(), &st, 0) != 0) {
      // Gone since it was listed, or a link that leads nowhere or round in
      // a circle.
      if (errno == ENOENT || errno == ELOOP) return false;
      RaiseErrno(errno, path);
    }
    return S_ISREG(st.st_mode);
  }

 private:
  DIR* dir_;
  uint64_t file_ = 0;
};

}  // namespace

std::unique_ptr<Directory> OpenPosixDirectory(int dir_fd) {
  int fd = RetryOnInterrupt([&] {
    return ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (fd < 0) RaiseErrno(errno, kReading);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int err = errno;
    ::close(fd);
    RaiseErrno(err, kReading);
  }
  return std::make_unique<PosixDirectory>(dir);
}

}  // namespace msgscan
