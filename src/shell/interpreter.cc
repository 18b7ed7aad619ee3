// A file name taken by `for` goes into the command as one literal word: it is
// never split at blanks, never read as "+", ">" or a switch, and never
// parsed as a command. A message file may come from anywhere, so its name
// can hold anything a Unix name can.
#include "shell/interpreter.h"

#include <unistd.h>

#include <string>

#include "platform/stop.h"
#include "shell/listing.h"

namespace msgscan::shell {

namespace {

constexpr char kBadCommand[] = "Bad command or file name";
constexpr char kSyntaxError[] = "Syntax error";

std::string CopiedLine(int count) {
  return "        " + std::to_string(count) + " file(s) copied.";
}

// `word` with every "%v" of a for loop replaced by `name`.
Word Substitute(const Word& word, const std::string& variable,
                const std::string& name) {
  if (word.literal) return word;
  size_t at = word.text.find(variable);
  if (at == std::string::npos) return word;
  Word out{"", true};
  size_t from = 0;
  for (; at != std::string::npos; at = word.text.find(variable, from)) {
    out.text += word.text.substr(from, at - from);
    out.text += name;
    from = at + variable.size();
  }
  out.text += word.text.substr(from);
  return out;
}

bool IsLoopVariable(const Word& word) {
  return !word.literal && word.text.size() == 2 && word.text[0] == '%' &&
         word.text[1] != '%';
}

}  // namespace

Interpreter::~Interpreter() { CloseDestination(destination_); }

void Interpreter::Run(std::string_view command) {
  Execute(SplitWords(command));
  CloseDestination(destination_);
}

void Interpreter::Say(std::string_view line) {
  screen_.WriteName(Text(line.substr(0, kTextLimit)));
  screen_.EndLine();
}

void Interpreter::Execute(const std::vector<Word>& words) {
  if (words.empty()) return;
  const Word& verb = words[0];
  if (verb.IsKeyword("rem")) {
    RunRem(words);
  } else if (verb.IsKeyword("for")) {
    RunFor(words);
  } else if (verb.IsKeyword("copy")) {
    RunCopy(words);
  } else {
    Say(kBadCommand);
  }
}

void Interpreter::RunRem(const std::vector<Word>& words) {
  // A comment; only its output redirection has an effect.
  CloseDestination(destination_);
  for (size_t i = 1; i < words.size(); ++i) {
    if (!words[i].Is(">")) continue;
    if (i + 1 >= words.size() || words[i + 1].Is(">")) {
      Say(kSyntaxError);
      return;
    }
    AppendResult result = CreateEmpty(dir_fd_, words[i + 1].text);
    if (!result.empty()) {
      Say("File creation error - " + words[i + 1].text);
    } else if (events_) {
      events_->Emptied(words[i + 1].text);
    }
    return;
  }
}

void Interpreter::RunFor(const std::vector<Word>& words) {
  // for %v in ( set ) do command
  if (words.size() < 7 || !IsLoopVariable(words[1]) ||
      !words[2].IsKeyword("in") || !words[3].Is("(")) {
    Say(kSyntaxError);
    return;
  }
  size_t close = 4;
  while (close < words.size() && !words[close].Is(")")) ++close;
  if (close + 2 >= words.size() || !words[close + 1].IsKeyword("do") ||
      words[close + 2].IsKeyword("for")) {
    Say(kSyntaxError);
    return;
  }
  const std::string& variable = words[1].text;
  const std::vector<Word> body(words.begin() + close + 2, words.end());
  // A request to stop is honoured between two files, so that every file
  // is copied whole or not at all.
  std::string name;
  std::vector<Word> command;
  auto run_body = [&](std::string_view each) {
    name.assign(each);
    command.clear();
    for (const Word& word : body) {
      command.push_back(Substitute(word, variable, name));
    }
    Say(JoinWords(command));
    Execute(command);
    return StopSignal() == 0;
  };
  for (size_t i = 4; i < close && StopSignal() == 0; ++i) {
    if (HasWildcard(words[i].text)) {
      ForEachMatch(dir_fd_, words[i].text, run_body);
    } else {
      run_body(words[i].text);
    }
  }
}

void Interpreter::RunCopy(const std::vector<Word>& words) {
  // copy source [+ source ...] [destination] [/b]
  std::vector<std::string> sources;
  std::string destination;
  bool expect_source = true;
  for (size_t i = 1; i < words.size(); ++i) {
    const Word& word = words[i];
    if (!word.literal && !word.text.empty() && word.text[0] == '/') {
      if (!word.IsKeyword("/b")) {
        Say("Invalid switch - " + word.text);
        return;
      }
    } else if (word.Is("+")) {
      if (expect_source) {
        Say(kSyntaxError);
        return;
      }
      expect_source = true;
    } else if (word.Is(">") || word.Is("(") || word.Is(")")) {
      Say(kSyntaxError);
      return;
    } else if (expect_source) {
      sources.push_back(word.text);
      expect_source = false;
    } else if (destination.empty()) {
      destination = word.text;
    } else {
      Say("Too many parameters - " + word.text);
      return;
    }
  }
  if (sources.empty() || expect_source) {
    Say(kSyntaxError);
    return;
  }
  // Without a destination (or with the first source named again as it) the
  // first source is the destination and the others are appended to it; any
  // other destination is written anew.
  size_t first = 0;
  if (destination == sources[0]) destination.clear();
  bool empty_it = !destination.empty();
  if (destination.empty()) {
    destination = sources[0];
    first = 1;
  }
  if (first == sources.size()) {
    Say("File cannot be copied onto itself - " + destination);
    Say(CopiedLine(0));
    return;
  }
  AppendResult failure;
  if (empty_it || destination_.fd < 0 || destination_.name != destination) {
    CloseDestination(destination_);
    failure = OpenDestination(dir_fd_, destination, empty_it, destination_);
    if (failure.empty() && empty_it && events_) events_->Emptied(destination);
  }
  for (size_t i = first;
       i < sources.size() && failure.empty() && StopSignal() == 0; ++i) {
    int64_t appended = 0;
    failure = AppendFile(dir_fd_, destination_, sources[i], appended);
    if (events_ && (failure.empty() || appended > 0)) {
      events_->Appended(destination, appended);
    }
  }
  if (!failure.empty()) Say(failure);
  Say(CopiedLine(failure.empty() ? 1 : 0));
}

}  // namespace msgscan::shell
