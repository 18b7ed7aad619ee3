#ifndef MSGSCAN_SHELL_APPEND_FILE_H_
#define MSGSCAN_SHELL_APPEND_FILE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace msgscan::shell {

// Bytes moved by one read and one write of a copy.
inline constexpr size_t kCopyBlock = 64 * 1024;

// The one file that copies append to. Every failure raises a RunError
// naming the file at fault.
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
  const std::string& name() const { return name_; }

  // Appends `pieces` as they are, in as few writes as it can. After a
  // failure, appended() tells how far it got.
  void AppendAll(std::span<const std::string_view> pieces);
  // Cuts the destination back to where it stood when `appended` bytes had
  // been appended, so that a copy that failed part-way leaves nothing.
  void CutBack(int64_t appended);
  // Raises the error of copying `source`, of identity `id`, onto the
  // destination when it is the destination itself.
  void CheckNotItself(const FileId& id, std::string_view source) const;
  // Bytes that the destination holds now beyond what it held when opened.
  int64_t appended() const;

 private:
  FileSystem& files_;
  std::unique_ptr<File> destination_;
  std::string name_;
  int64_t start_ = 0;  // its length when opened
  int64_t cut_ = 0;    // bytes appended and cut back again
};

// Creates `name` empty, or empties it.
void CreateEmpty(FileSystem& files, const std::string& name);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_APPEND_FILE_H_
