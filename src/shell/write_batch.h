#ifndef MSGSCAN_SHELL_WRITE_BATCH_H_
#define MSGSCAN_SHELL_WRITE_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "shell/append_file.h"
#include "shell/read_ahead.h"
#include "text/run_error.h"

namespace msgscan::shell {

// Bytes gathered for one write of a batch.
inline constexpr size_t kLargeWrite = 1 << 20;

// Files read ahead that wait to be appended together, in their order, in
// one large write.
class WriteBatch {
 public:
  // A file of the batch, and what became of it.
  struct Entry {
    size_t index = 0;  // in the caller's list
    AheadFile file;
    // Its own failure (of opening or reading it), or its write's.
    std::optional<RunError> failure;
    int64_t appended = 0;  // bytes of it that reached the destination
  };

  // Adds file `index`, with whatever of it was read.
  void Add(size_t index, AheadFile file);
  size_t bytes() const { return bytes_; }

  // Appends the files' bytes to `destination` in one large write, or, when
  // that fails, file by file from where it failed, so that each file gets
  // the result that copying it alone would have had. Then hands each entry
  // to `done`, in order, and empties the batch.
  void Write(FileAppender& destination,
             const std::function<void(Entry&)>& done);

 private:
  std::vector<Entry> entries_;
  size_t bytes_ = 0;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_WRITE_BATCH_H_
