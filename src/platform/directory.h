#ifndef MSGSCAN_PLATFORM_DIRECTORY_H_
#define MSGSCAN_PLATFORM_DIRECTORY_H_

#include <memory>
#include <string_view>

namespace msgscan {

// What an entry of a directory is, as far as its listing tells.
enum class EntryType {
  kRegular,
  kOther,    // a directory, device, pipe or socket
  kUnknown,  // a symbolic link, or a file system that does not say
};

// The entries of a directory, read once from front to back.
class Directory {
 public:
  virtual ~Directory() = default;
  // The next entry ("." and ".." left out), or false at the end. `name`
  // stays valid until the next call.
  virtual bool Next(std::string_view& name, EntryType& type) = 0;
  // Whether the entry `name` is, or leads to, a regular file.
  virtual bool IsRegular(std::string_view name) = 0;
};

// The directory `dir_fd` (AT_FDCWD for the current one), or null when it
// cannot be read.
std::unique_ptr<Directory> OpenDirectory(int dir_fd);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_DIRECTORY_H_
