#ifndef MSGSCAN_SHELL_APPEND_FILE_H_
#define MSGSCAN_SHELL_APPEND_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace msgscan::shell {

// Appends whole files to one destination, a copy after another. Every
// failure raises a RunError naming the file at fault.
class FileAppender {
 public:
  explicit FileAppender(FileSystem& files) : files_(files) {}

  // Opens (creating when missing) `name` for appending, emptied first when
  // `empty_it`. A symbolic link or a file that is not a regular one is
  // refused, so nothing outside the directory is written.
  void Open(const std::string& name, bool empty_it);
  // Closes the destination, if one is open.
  void Close();
  // Whether the destination open now is `name`.
  bool IsOpenOn(const std::string& name) const {
    return destination_ && name_ == name;
  }

  // Appends the bytes of the regular file `source`, unchanged. Only the
  // bytes it held when opened are copied, so a growing file cannot keep the
  // copy going; a file is never appended to itself.
  void Append(const std::string& source);
  // Bytes that reached the destination since it was opened, a failed
  // copy's included.
  int64_t appended() const;

 private:
  FileSystem& files_;
  std::unique_ptr<File> destination_;
  std::string name_;
  std::unique_ptr<char[]> block_;
};

// Creates `name` empty, or empties it.
void CreateEmpty(FileSystem& files, const std::string& name);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_APPEND_FILE_H_
