#ifndef MSGSCAN_SHELL_APPEND_FILE_H_
#define MSGSCAN_SHELL_APPEND_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace msgscan::shell {

// What became of a file operation: empty on success, else the message to
// show, naming the file at fault.
using AppendResult = std::string;

// A file open for appending.
struct Destination {
  std::string name;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

// Opens (creating when missing) `name` in `dir_fd` for appending, emptied
// first when `empty_it`. A symbolic link or a file that is not a regular one
// is refused, so nothing outside the directory is written.
AppendResult OpenDestination(int dir_fd, const std::string& name, bool empty_it,
                             Destination& destination);

// Closes `destination` if it is open.
void CloseDestination(Destination& destination);

// Appends the bytes of the regular file `source` in `dir_fd` to
// `destination`, unchanged, with the kernel's copy where it can. Only the
// bytes the source held when opened are copied, so a growing file cannot
// keep the copy going; a file is never appended to itself. `appended` is
// set to the count of bytes that reached the destination, a failure or not.
AppendResult AppendFile(int dir_fd, const Destination& destination,
                        const std::string& source, int64_t& appended);

// Creates `name` in `dir_fd` empty, or empties it.
AppendResult CreateEmpty(int dir_fd, const std::string& name);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_APPEND_FILE_H_
