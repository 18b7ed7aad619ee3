#ifndef MSGSCAN_GATHER_FOLDER_SOURCE_H_
#define MSGSCAN_GATHER_FOLDER_SOURCE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "shell/met_files.h"
#include "shell/name_list.h"
#include "shell/read_ahead.h"
#include "source/message.h"
#include "text/run_error.h"

namespace msgscan {

// The names of a folder's message files, in any letter case.
inline constexpr char kMessagePattern[] = "*.msg";

// The *.msg files of the folder of `files` (any letter case) read in place,
// each file one message, in the natural order of their names, by the rules
// of the gathering: a symbolic link is read only when it names a file of the
// same folder, what is not a regular file is not listed, and an empty file
// is no message. Nothing is gathered and nothing is written. The folder is
// listed once, here; the files are read ahead on up to `readers` threads of
// `threads` (none when null). A file that cannot be read is left out, its
// failure kept and said on `errors` (when given) as the area `area`'s; one
// gone before it was read is missed. A file read again under another name,
// one of its two names no longer leading to it (a tosser renumbering the
// folder under the run), is one message, met once; a file's two links are
// two.
class FolderSource : public MessageSource {
 public:
  FolderSource(FileSystem& files, ThreadStarter* threads, int readers,
               Console* errors = nullptr, std::string area = {});
  ~FolderSource() override;

  bool Next(Message& message) override;
  void ReadText(TextSink* sink) override;

  // The first file that could not be read, if one could not.
  const std::optional<RunError>& first_failure() const { return failure_; }
  // Whether every file listed was read.
  bool whole() const { return !failure_ && !missed_; }
  // The ListingStamp of the folder's message files as it listed them.
  uint64_t listed() const { return listed_; }

 private:
  // Lets go of the file of the message read.
  void Release();
  // Keeps the failure of reading the file `name`.
  void Failed(const RunError& failure, std::string_view name);
  // A file too large to hold, read in pieces: its header now.
  bool OpenLarge(std::string_view name, Message& message);

  FileSystem& files_;
  Console* const errors_;
  const std::string area_;
  uint64_t listed_ = 0;  // set by the listing of names_, so declared first
  shell::NameList names_;
  std::optional<shell::ReadAhead> ahead_;
  size_t next_ = 0;
  // The file of the message read: held whole, or open to be read on.
  shell::AheadFile file_;
  std::string_view text_;
  std::unique_ptr<File> large_;
  std::string large_header_;
  std::optional<RunError> failure_;
  bool missed_ = false;
  shell::MetFiles met_;
};

}  // namespace msgscan

#endif  // MSGSCAN_GATHER_FOLDER_SOURCE_H_
