#include "shell/words.h"

#include <cctype>

namespace msgscan::shell {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsOperator(char c) { return c == '>' || c == '(' || c == ')'; }

}  // namespace

bool Word::IsKeyword(std::string_view keyword) const {
  if (literal || text.size() != keyword.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != keyword[i]) {
      return false;
    }
  }
  return true;
}

std::vector<Word> SplitWords(std::string_view command) {
  std::vector<Word> words;
  std::string current;
  auto finish = [&] {
    if (!current.empty()) words.push_back(Word{std::move(current), false});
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

std::string JoinWords(const std::vector<Word>& words) {
  std::string line;
  for (const Word& word : words) {
    if (!line.empty()) line += ' ';
    line += word.text;
  }
  return line;
}

}  // namespace msgscan::shell
