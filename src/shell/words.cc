/*
 * Splits a command in one pass, gathering characters until a blank, line end or operator closes
 * the word: "copy a>b" gives "copy", "a", ">", "b".
 */
#include "shell/words.h"

#include "text/ascii.h"

namespace msgscan::shell {

namespace {

bool IsOperator(char c) { return c == '>' || c == '(' || c == ')'; }

}  // namespace

bool Word::IsKeyword(std::string_view keyword) const {
  return !literal && EqualsIgnoringCase(text, keyword);
}

std::vector<Word> SplitWords(std::string_view command) {
  std::vector<Word> words;
  std::string current;
  auto finish = [&] {
    if (!current.empty()) words.push_back(Word{std::move(current), false});
    // A moved-from string has unspecified contents, so empty it before reuse.
    current.clear();
  };
  for (char c : command) {
    if (IsBlank(c) || c == '\r' || c == '\n') {
      finish();
    } else if (IsOperator(c)) {
      finish();
      words.push_back(Word{std::string(1, c), false});
    } else {
      current += c;
    }
  }
  finish();
  return words;
}

}  // namespace msgscan::shell
