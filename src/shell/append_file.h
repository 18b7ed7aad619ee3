#ifndef MSGSCAN_SHELL_APPEND_FILE_H_
#define MSGSCAN_SHELL_APPEND_FILE_H_

#include <string>

namespace msgscan::shell {

// What became of an append: empty on success, else the message to show,
// naming the file at fault.
using AppendResult = std::string;

// Opens (creating when missing) `destination` in `dir_fd` for appending,
// emptied first when `empty_it`. Returns the descriptor, or -1 with `error`
// set. A symbolic link or a file that is not a regular one is refused, so
// nothing outside the directory is written.
int OpenDestination(int dir_fd, const std::string& destination, bool empty_it,
                    AppendResult& error);

// Appends the bytes of the regular file `source` in `dir_fd` to the open
// `destination_fd` (named `destination`), unchanged, with the kernel's copy
// where it can. Only the bytes the source held when opened are copied, so a
// growing file cannot keep the copy going.
AppendResult AppendFile(int dir_fd, int destination_fd,
                        const std::string& destination,
                        const std::string& source);

// Creates `name` in `dir_fd` empty, or empties it.
AppendResult CreateEmpty(int dir_fd, const std::string& name);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_APPEND_FILE_H_
