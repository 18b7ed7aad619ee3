#ifndef MSGSCAN_SHELL_INTERPRETER_H_
#define MSGSCAN_SHELL_INTERPRETER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "shell/append_file.h"
#include "shell/words.h"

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

// The built-in command interpreter, for where no DOS interpreter exists.
// It knows what gathering messages needs and nothing more:
//   rem [comment] [>name]           with ">name" creating or emptying name
//   for %v in (set) do command      the set holds names and wildcards
//   copy a + b [+ c ...] [dest] [/b]  appends b, c... to a (or to dest)
// Anything else is refused with a message; it never starts a program.
// It works in the directory `dir_fd` and reports through `screen`.
class Interpreter {
 public:
  // `events`, when given, hears of every file emptied and appended to.
  Interpreter(int dir_fd, Screen& screen, FileEvents* events = nullptr)
      : dir_fd_(dir_fd), screen_(screen), events_(events) {}
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command line to completion. Failures are shown, not raised.
  void Run(std::string_view command);

 private:
  void Execute(const std::vector<Word>& words);
  void RunFor(const std::vector<Word>& words);
  void RunRem(const std::vector<Word>& words);
  void RunCopy(const std::vector<Word>& words);
  void Say(std::string_view line);

  const int dir_fd_;
  Screen& screen_;
  FileEvents* const events_;
  // The destination of the last copy, kept open while one command line runs
  // (a `for` appends every file to it).
  Destination destination_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_INTERPRETER_H_
