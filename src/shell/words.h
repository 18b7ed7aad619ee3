#ifndef MSGSCAN_SHELL_WORDS_H_
#define MSGSCAN_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace msgscan::shell {

// One word of a command. A literal word came from a file name put in for a
// loop variable: it is always a name, never an operator or a switch, and it
// is never split or parsed again.
struct Word {
  std::string text;
  bool literal = false;

  bool Is(std::string_view op) const { return !literal && text == op; }
  // Case-insensitive match of a keyword, as the DOS interpreter had it.
  bool IsKeyword(std::string_view keyword) const;
};

// Splits a command text at blanks; ">", "(" and ")" are words of their own.
std::vector<Word> SplitWords(std::string_view command);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_WORDS_H_
