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
  // The same for `from`, opened already as `source`.
  void Append(File& from, const std::string& source);
  // Appends `pieces` as they are, in as few writes as it can.
  void AppendAll(std::span<const std::string_view> pieces);
  // Raises the error of copying `source`, of identity `id`, onto the
  // destination when it is the destination itself.
  void CheckNotItself(const FileId& id, std::string_view source) const;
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
