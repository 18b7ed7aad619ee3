// A file name taken by `for` goes into the command as one literal word: it is
// never split at blanks, never read as "+", ">" or a switch, and never
// parsed as a command. A message file may come from anywhere, so its name
// can hold anything a Unix name can.
#include "shell/interpreter.h"

#include <cerrno>
#include <memory>
#include <string>

#include "platform/errno_map.h"
#include "shell/listing.h"
#include "shell/read_ahead.h"

namespace msgscan::shell {

namespace {

constexpr char kBadCommand[] = "Bad command or file name";
constexpr char kSyntaxError[] = "Syntax error";

constexpr std::string_view kCopiedOne = "        1 file(s) copied.";
constexpr std::string_view kCopiedNone = "        0 file(s) copied.";

std::string_view CopiedLine(bool copied) {
  return copied ? kCopiedOne : kCopiedNone;
}

// `word` with every "%v" of a for loop replaced by `name`, into `out`.
void SubstituteInto(const Word& word, const std::string& variable,
                    std::string_view name, std::string& out) {
  size_t at = word.literal ? std::string::npos : word.text.find(variable);
  size_t from = 0;
  for (; at != std::string::npos; at = word.text.find(variable, from)) {
    out.append(word.text, from, at - from);
    out.append(name);
    from = at + variable.size();
  }
  out.append(word.text, from);
}

Word Substitute(const Word& word, const std::string& variable,
                std::string_view name) {
  if (word.literal || word.text.find(variable) == std::string::npos) {
    return word;
  }
  Word out{"", true};
  SubstituteInto(word, variable, name, out.text);
  return out;
}

// What a copy command names: copy source [+ source ...] [destination] [/b].
struct CopyArguments {
  std::vector<std::string> sources;
  std::string destination;  // empty when none is named
  // Why the command is refused, when it is.
  std::optional<std::string> refusal;
};

CopyArguments ParseCopy(const std::vector<Word>& words) {
  CopyArguments args;
  bool expect_source = true;
  for (size_t i = 1; i < words.size() && !args.refusal; ++i) {
    const Word& word = words[i];
    if (!word.literal && !word.text.empty() && word.text[0] == '/') {
      if (!word.IsKeyword("/b")) args.refusal = "Invalid switch - " + word.text;
    } else if (word.Is("+")) {
      if (expect_source) args.refusal = kSyntaxError;
      expect_source = true;
    } else if (word.Is(">") || word.Is("(") || word.Is(")")) {
      args.refusal = kSyntaxError;
    } else if (expect_source) {
      args.sources.push_back(word.text);
      expect_source = false;
    } else if (args.destination.empty()) {
      args.destination = word.text;
    } else {
      args.refusal = "Too many parameters - " + word.text;
    }
  }
  if (!args.refusal && (args.sources.empty() || expect_source)) {
    args.refusal = kSyntaxError;
  }
  return args;
}

bool IsLoopVariable(const Word& word) {
  return !word.literal && word.text.size() == 2 && word.text[0] == '%' &&
         word.text[1] != '%';
}

}  // namespace

std::optional<std::string> AppendDestination(const std::vector<Word>& body,
                                             const std::string& variable) {
  // copy D + %v [/b], with D free of the variable.
  if (body.empty() || !body[0].IsKeyword("copy")) return std::nullopt;
  CopyArguments args = ParseCopy(body);
  if (args.refusal || !args.destination.empty() || args.sources.size() != 2 ||
      args.sources[0].find(variable) != std::string::npos ||
      args.sources[1] != variable) {
    return std::nullopt;
  }
  return args.sources[0];
}

void EchoInto(const std::vector<Word>& body, const std::string& variable,
              std::string_view name, std::string& line) {
  line.clear();
  for (const Word& word : body) {
    if (!line.empty()) line += ' ';
    SubstituteInto(word, variable, name, line);
  }
}

std::string FailureLine(const RunError& error) {
  return ErrorReason(error) + " - " + error.name;
}

std::optional<RunError> Interpreter::Run(std::string_view command) {
  failure_.reset();
  Execute(SplitWords(command));
  try {
    appender_.Close();
  } catch (const RunError& error) {
    Say(FailureLine(error));
    Fail(error);
  }
  return failure_;
}

void Interpreter::Fail(const RunError& error) {
  if (!failure_) failure_ = error;
}

void Interpreter::Say(std::string_view line) {
  if (parts_.quiet) return;
  screen_.WriteName(line.substr(0, kTextLimit));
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
  for (size_t i = 1; i < words.size(); ++i) {
    if (!words[i].Is(">")) continue;
    if (i + 1 >= words.size() || words[i + 1].Is(">")) {
      Say(kSyntaxError);
      return;
    }
    const std::string& name = words[i + 1].text;
    try {
      appender_.Close();
      CreateEmpty(files_, name);
    } catch (const RunError& error) {
      Say("File creation error - " + name);
      Fail(error);
      return;
    }
    if (parts_.events) parts_.events->Emptied(name);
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
  std::vector<Word> command;
  auto run_body = [&](std::string_view name) {
    command.clear();
    for (const Word& word : body) {
      command.push_back(Substitute(word, variable, name));
    }
    EchoInto(body, variable, name, line_);
    Say(line_);
    Execute(command);
    return stop_.Signal() == 0;
  };
  const std::optional<std::string> append = AppendDestination(body, variable);
  for (size_t i = 4; i < close && stop_.Signal() == 0; ++i) {
    const std::string& item = words[i].text;
    if (!HasWildcard(item)) {
      run_body(item);
      continue;
    }
    // A failure to read the folder is the run's, not a command's.
    if (append && OpenForEach(*append)) {
      uint64_t stamp = 0;
      const NameList names = ListMatches(*files_.OpenDirectory(), item, &stamp);
      if (parts_.events) parts_.events->Listed(item, stamp);
      CopyEach(body, variable, names);
      continue;
    }
    ForEachMatch(*files_.OpenDirectory(), item, [&](std::string_view name) {
      listed_ = name;
      const bool go_on = run_body(name);
      listed_.clear();
      return go_on;
    });
  }
}

bool Interpreter::OpenForEach(const std::string& destination) {
  if (appender_.IsOpenOn(destination)) return true;
  try {
    appender_.Open(destination, false);
    return true;
  } catch (const RunError&) {
    // Each copy tries again and says why it fails.
    return false;
  }
}

void Interpreter::CopyEach(const std::vector<Word>& body,
                           const std::string& variable, const NameList& names) {
  CopyList(files_, CopyReaders{parts_.threads, parts_.readers}, appender_,
           names, stop_, [&](const CopyOutcome& outcome) {
             const std::string_view name = names[outcome.index];
             EchoInto(body, variable, name, line_);
             Say(line_);
             if (outcome.met_before) {
               // Its message is in the stream once, under its first name.
               if (parts_.events) parts_.events->Missed(name);
               Say(CopiedLine(false));
               return;
             }
             if (!outcome.failure && parts_.events) {
               parts_.events->Appended(appender_.name(), name,
                                       outcome.appended);
             }
             Report(outcome.failure, name);
           });
}

void Interpreter::Report(const std::optional<RunError>& failure,
                         std::string_view listed) {
  if (failure) {
    Say(FailureLine(*failure));
    if (failure->err == ENOENT && failure->name == listed) {
      if (parts_.events) parts_.events->Missed(listed);
    } else {
      // Beside the screen's line, where a job run from cron is heard.
      if (parts_.errors) parts_.errors->WriteError(ReasonLine(*failure));
      Fail(*failure);
    }
  }
  Say(CopiedLine(!failure));
}

void Interpreter::RunCopy(const std::vector<Word>& words) {
  CopyArguments args = ParseCopy(words);
  if (args.refusal) {
    Say(*args.refusal);
    return;
  }
  // Without a destination (or with the first source named again as it) the
  // first source is the destination and the others are appended to it; any
  // other destination is written anew.
  size_t first = 0;
  std::string destination = args.destination;
  if (destination == args.sources[0]) destination.clear();
  bool empty_it = !destination.empty();
  if (destination.empty()) {
    destination = args.sources[0];
    first = 1;
  }
  if (first == args.sources.size()) {
    Say("File cannot be copied onto itself - " + destination);
    Say(CopiedLine(false));
    return;
  }
  std::optional<RunError> failure;
  try {
    if (empty_it || !appender_.IsOpenOn(destination)) {
      appender_.Open(destination, empty_it);
      if (empty_it && parts_.events) parts_.events->Emptied(destination);
    }
  } catch (const RunError& error) {
    failure = error;
  }
  NameList sources;
  for (size_t i = first; i < args.sources.size() && !failure; ++i) {
    if (args.sources[i].size() > NameList::kMaxName) {
      failure = ErrnoError(ENAMETOOLONG, args.sources[i]);
    } else {
      sources.Add(args.sources[i]);
    }
  }
  if (!failure) failure = CopySources(sources, destination);
  Report(failure, listed_);
}

std::optional<RunError> Interpreter::CopySources(
    const NameList& sources, const std::string& destination) {
  std::optional<RunError> failure;
  CopyList(files_, CopyReaders{nullptr, 0}, appender_, sources, stop_,
           [&](const CopyOutcome& outcome) {
             if (outcome.failure) {
               if (!failure) failure = outcome.failure;
             } else if (!parts_.events) {
               return;
             } else if (outcome.met_before) {
               parts_.events->Missed(sources[outcome.index]);
             } else {
               parts_.events->Appended(destination, sources[outcome.index],
                                       outcome.appended);
             }
           });
  return failure;
}

}  // namespace msgscan::shell
