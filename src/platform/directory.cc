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

class PosixDirectory : public Directory {
 public:
  explicit PosixDirectory(DIR* dir) : dir_(dir) {}
  ~PosixDirectory() override { ::closedir(dir_); }

  bool Next(std::string_view& name, EntryType& type) override {
    while (struct dirent* entry = ::readdir(dir_)) {
      name = entry->d_name;
      if (name == "." || name == "..") continue;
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
    return false;
  }

  bool IsRegular(std::string_view name) override {
    struct stat st;
    return ::fstatat(::dirfd(dir_), std::string(name).c_str(), &st, 0) == 0 &&
           S_ISREG(st.st_mode);
  }

 private:
  DIR* dir_;
};

}  // namespace

std::unique_ptr<Directory> OpenPosixDirectory(int dir_fd) {
  int fd = RetryOnInterrupt([&] {
    return ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixDirectory>(dir);
}

}  // namespace msgscan
