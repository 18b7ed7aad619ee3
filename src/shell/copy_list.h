#ifndef MSGSCAN_SHELL_COPY_LIST_H_
#define MSGSCAN_SHELL_COPY_LIST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/files.h"
#include "platform/stop.h"
#include "platform/threads.h"
#include "shell/append_file.h"
#include "shell/name_list.h"
#include "text/run_error.h"

namespace msgscan::shell {

// Bytes gathered for one write of whole files.
inline constexpr size_t kLargeWrite = 1 << 20;
// Descriptors the copy keeps for itself beyond its readers': one for a file
// it reads on its own, and one to spare.
inline constexpr int kKeptDescriptors = 2;

// What became of the copy of one file of the list.
struct CopyOutcome {
  size_t index = 0;  // in the list
  // Bytes of it in the destination: all of its bytes, or none when it
  // failed.
  int64_t appended = 0;
  std::optional<RunError> failure;
  // Copied already under another name, which it has left since (a tosser
  // renumbering the folder): the same message, not copied again.
  bool met_before = false;
};

// Where a list's files are read: on up to `readers` threads (more while
// reads wait on the disk), never holding more open files than the process
// has descriptors to spare for them.
struct CopyReaders {
  ThreadStarter* threads = nullptr;  // none: the copy reads every file
  int readers = 0;
};

// Appends the files `names` to the open `destination`, in order: each
// whole, or, when its copy fails part-way (a read, a full disk, a size
// limit), not at all, cut back out of the destination. A file onto itself
// is refused. `done` hears each file's outcome, in order, once its bytes
// are in the destination; what `done` heard of is exactly what the
// destination holds. A stop request is honoured between two files. A
// destination that cannot be cut back is raised.
void CopyList(FileSystem& files, const CopyReaders& readers,
              FileAppender& destination, const NameList& names, StopFlag& stop,
              const std::function<void(const CopyOutcome&)>& done);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_COPY_LIST_H_
