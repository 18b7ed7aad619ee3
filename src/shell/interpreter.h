#ifndef MSGSCAN_SHELL_INTERPRETER_H_
#define MSGSCAN_SHELL_INTERPRETER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/stop.h"
#include "screen/screen.h"
#include "shell/append_file.h"
#include "shell/name_list.h"
#include "shell/words.h"
#include "text/run_error.h"

namespace msgscan::shell {

// Told of what the interpreter does to files, for a caller that must know
// where each copied file lies in a destination.
class FileEvents {
 public:
  virtual ~FileEvents() = default;
  // `name` was emptied, or created empty.
  virtual void Emptied(const std::string& name) = 0;
  // The `bytes` bytes of one source were appended to `name`.
  virtual void Appended(const std::string& name, int64_t bytes) = 0;
};

// A loop body that appends the loop's file to one destination,
// "copy D + %v [/b]": the same copy for every file, but for its name.
struct AppendBody {
  std::string destination;
  // The command's words around the file's name, as it is shown.
  std::string before_name;
  std::string after_name;
};

// `body` as such a copy, when it is one, for the loop variable `variable`.
std::optional<AppendBody> AsAppendBody(const std::vector<Word>& body,
                                       const std::string& variable);

// The built-in command interpreter, for where no DOS interpreter exists.
// It knows what gathering messages needs and nothing more:
//   rem [comment] [>name]           with ">name" creating or emptying name
//   for %v in (set) do command      the set holds names and wildcards
//   copy a + b [+ c ...] [dest] [/b]  appends b, c... to a (or to dest)
// Anything else is refused with a message; it never starts a program.
// It works on the files of `files`, reports through `screen` and stops
// between two files when `stop` asks it to.
//
// A loop that appends each file of a wildcard to one destination (the
// gathering command) reads the files ahead on `readers` threads and writes
// them in large writes; what it shows and writes is what one copy after
// another gives.
class Interpreter {
 public:
  // `events`, when given, hears of every file emptied and appended to.
  Interpreter(FileSystem& files, StopFlag& stop, Screen& screen,
              FileEvents* events = nullptr, int readers = 0)
      : files_(files),
        stop_(stop),
        screen_(screen),
        events_(events),
        readers_(readers),
        appender_(files) {}
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command line to completion. A failed file operation is shown
  // and the line goes on; the first one is returned. A failure to read the
  // folder is raised.
  std::optional<RunError> Run(std::string_view command);

 private:
  void Execute(const std::vector<Word>& words);
  void RunFor(const std::vector<Word>& words);
  // Calls `visit` with each name of the folder that matches `pattern`, in
  // natural order, until it returns false.
  void ForEachListed(std::string_view pattern,
                     const std::function<bool(std::string_view)>& visit);
  // Opens `destination` for CopyEach; false when it cannot be opened.
  bool OpenForEach(const std::string& destination);
  // Runs `body` for each of `names`, in order, with the files read ahead.
  void CopyEach(const AppendBody& body, const NameList& names);
  // Shows what became of the copy of `name`, and tells the events.
  void Report(const AppendBody& body, std::string_view name, int64_t appended,
              const std::optional<RunError>& failure);
  void RunRem(const std::vector<Word>& words);
  void RunCopy(const std::vector<Word>& words);
  // Appends `sources` from `first` on to `destination`; the failure that
  // ended it, if one did.
  std::optional<RunError> Copy(const std::string& destination, bool empty_it,
                               const std::vector<std::string>& sources,
                               size_t first);
  // Shows `failure` and fails the run with it, unless the file it names is
  // `listed` and went between the listing and its copy: nothing was missed.
  void CopyFailed(const RunError& failure, std::string_view listed);
  // Tells the events what reached `destination`: after a whole copy always,
  // after a failed one only when some bytes did.
  void TellAppended(const std::string& destination, int64_t appended,
                    bool whole);
  void Fail(const RunError& error);
  void Say(std::string_view line);

  FileSystem& files_;
  StopFlag& stop_;
  Screen& screen_;
  FileEvents* const events_;
  const int readers_;
  // The destination of the last copy, kept open while one command line runs
  // (a `for` appends every file to it).
  FileAppender appender_;
  std::optional<RunError> failure_;
  // The name a `for` took from the folder's listing, while its command runs.
  std::string listed_;
  std::string line_;  // reused for every line CopyEach shows
};

// The line that shows `error`: its reason, then the file at fault.
std::string FailureLine(const RunError& error);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_INTERPRETER_H_
