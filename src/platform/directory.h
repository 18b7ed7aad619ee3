#ifndef MSGSCAN_PLATFORM_DIRECTORY_H_
#define MSGSCAN_PLATFORM_DIRECTORY_H_

#include <cstdint>
#include <string_view>

namespace msgscan {

// What an entry of a directory is, as far as its listing tells.
enum class EntryType {
  kRegular,
  kOther,    // a directory, device, pipe or socket
  kUnknown,  // a symbolic link, or a file system that does not say
};

// The entries of a directory, read once from front to back. A failure to
// read raises a RunError with the program's code for the system error.
class Directory {
 public:
  virtual ~Directory() = default;
  // The next entry ("." and ".." left out), or false at the end. `name`
  // stays valid until the next call.
  virtual bool Next(std::string_view& name, EntryType& type) = 0;
  // The file that the entry Next gave last names (its inode number, as the
  // listing has it).
  virtual uint64_t EntryFile() const = 0;
  // Whether the entry `name` is, or leads to, a regular file. An entry that
  // is gone since it was listed is not.
  virtual bool IsRegular(std::string_view name) = 0;
};

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_DIRECTORY_H_
