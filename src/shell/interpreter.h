#ifndef MSGSCAN_SHELL_INTERPRETER_H_
#define MSGSCAN_SHELL_INTERPRETER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/stop.h"
#include "platform/threads.h"
#include "screen/screen.h"
#include "shell/append_file.h"
#include "shell/copy_list.h"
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
  // The `bytes` bytes of the file `source` were appended to `name`, whole.
  virtual void Appended(const std::string& name, std::string_view source,
                        int64_t bytes) = 0;
  // `source`, listed, was gone before it could be read (renamed or
  // removed meanwhile): not a failure, but not read either.
  virtual void Missed(std::string_view source) = 0;
  // A loop listed the files that `pattern` matches, whose ListingStamp is
  // `stamp`.
  virtual void Listed(std::string_view pattern, uint64_t stamp) {
    (void)pattern;
    (void)stamp;
  }
};

// What an interpreter may use beyond the files, the stop flag and the
// screen; each part may be left out.
struct InterpreterParts {
  // Hears of every file emptied and appended to.
  FileEvents* events = nullptr;
  // Where a failed copy says why, beside its line on the screen.
  Console* errors = nullptr;
  // Starts the threads that read a loop's files ahead, `readers` of them.
  ThreadStarter* threads = nullptr;
  int readers = 0;
  // Shows nothing on the screen.
  bool quiet = false;
};

// The built-in command interpreter, for where no DOS interpreter exists.
// It knows what gathering messages needs and nothing more:
//   rem [comment] [>name]           with ">name" creating or emptying name
//   for %v in (set) do command      the set holds names and wildcards
//   copy a + b [+ c ...] [dest] [/b]  appends b, c... to a (or to dest)
// Anything else is refused with a message; it never starts a program.
// It works on the files of `files`, reports through `screen` and stops
// between two files when `stop` asks it to.
//
// Every copy appends each of its files whole or not at all (CopyList). A
// loop that appends each file of a wildcard to one destination (the
// gathering command) reads the files ahead; what it shows and writes is
// what one copy after another gives.
class Interpreter {
 public:
  Interpreter(FileSystem& files, StopFlag& stop, Screen& screen,
              const InterpreterParts& parts = {})
      : files_(files),
        stop_(stop),
        screen_(screen),
        parts_(parts),
        appender_(files) {}
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command line to completion. A failed file operation is shown
  // and the line goes on; the first one is returned. A failure to read the
  // folder, and a destination that a failed copy cannot be cut back out
  // of, are raised.
  std::optional<RunError> Run(std::string_view command);

 private:
  void Execute(const std::vector<Word>& words);
  void RunFor(const std::vector<Word>& words);
  // Opens `destination` for a loop's copies; false when it cannot be
  // opened.
  bool OpenForEach(const std::string& destination);
  // Copies each of `names` to the open destination, showing each file's
  // copy command (`body` for `variable`) and its result.
  void CopyEach(const std::vector<Word>& body, const std::string& variable,
                const NameList& names);
  void RunRem(const std::vector<Word>& words);
  void RunCopy(const std::vector<Word>& words);
  // Appends `sources` to the open `destination`; the first failure.
  std::optional<RunError> CopySources(const NameList& sources,
                                      const std::string& destination);
  // Shows what became of a copy and fails the line with its failure,
  // unless that is the file `listed` gone between the listing and its
  // copy: nothing was missed.
  void Report(const std::optional<RunError>& failure, std::string_view listed);
  void Fail(const RunError& error);
  void Say(std::string_view line);

  FileSystem& files_;
  StopFlag& stop_;
  Screen& screen_;
  const InterpreterParts parts_;
  // The destination of the last copy, kept open while one command line runs
  // (a `for` appends every file to it).
  FileAppender appender_;
  std::optional<RunError> failure_;
  // The name a `for` took from the folder's listing, while its command runs.
  std::string listed_;
  std::string line_;  // reused for every line a loop shows
};

// The line that shows `error`: its reason, then the file at fault.
std::string FailureLine(const RunError& error);

// The copy of a loop body "copy D + %v [/b]" for the loop variable
// `variable`: its destination D, when the body is such a copy.
std::optional<std::string> AppendDestination(const std::vector<Word>& body,
                                             const std::string& variable);

// The loop body `body` as it is shown and run for the file `name`: its words
// joined by single spaces, each "%v" of `variable` replaced by the name.
void EchoInto(const std::vector<Word>& body, const std::string& variable,
              std::string_view name, std::string& line);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_INTERPRETER_H_
