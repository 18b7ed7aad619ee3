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
#include "shell/write_batch.h"

namespace msgscan::shell {

namespace {

constexpr char kBadCommand[] = "Bad command or file name";
constexpr char kSyntaxError[] = "Syntax error";

constexpr std::string_view kCopiedOne = "        1 file(s) copied.";
constexpr std::string_view kCopiedNone = "        0 file(s) copied.";

std::string_view CopiedLine(bool copied) {
  return copied ? kCopiedOne : kCopiedNone;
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

bool IsOperator(const Word& word) {
  return word.Is(">") || word.Is("(") || word.Is(")") || word.Is("+");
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

}  // namespace

std::optional<AppendBody> AsAppendBody(const std::vector<Word>& body,
                                       const std::string& variable) {
  // copy D + %v [/b], with D free of the variable.
  if (body.size() < 4 || body.size() > 5 || !body[0].IsKeyword("copy") ||
      body[1].literal || body[1].text.find(variable) != std::string::npos ||
      body[1].text.empty() || body[1].text[0] == '/' || IsOperator(body[1]) ||
      !body[2].Is("+") || !body[3].Is(variable) ||
      (body.size() == 5 && !body[4].IsKeyword("/b"))) {
    return std::nullopt;
  }
  AppendBody append;
  append.destination = body[1].text;
  append.before_name = body[0].text + " " + body[1].text + " + ";
  if (body.size() == 5) append.after_name = " " + body[4].text;
  return append;
}

namespace {

bool IsLoopVariable(const Word& word) {
  return !word.literal && word.text.size() == 2 && word.text[0] == '%' &&
         word.text[1] != '%';
}

}  // namespace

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
    if (events_) events_->Emptied(name);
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
    return stop_.Signal() == 0;
  };
  const std::optional<AppendBody> append = AsAppendBody(body, variable);
  for (size_t i = 4; i < close && stop_.Signal() == 0; ++i) {
    if (!HasWildcard(words[i].text)) {
      run_body(words[i].text);
    } else if (append && OpenForEach(append->destination)) {
      // A failure to read the folder is the run's, not a command's.
      CopyEach(*append, ListMatches(*files_.OpenDirectory(), words[i].text));
    } else {
      ForEachListed(words[i].text, run_body);
    }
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

void Interpreter::CopyEach(const AppendBody& body, const NameList& names) {
  ReadAhead ahead(files_, names, readers_);
  WriteBatch batch;
  auto write_out = [&] {
    const size_t bytes = batch.bytes();
    batch.Write(appender_, [&](WriteBatch::Entry& entry) {
      Report(body, names[entry.index], entry.appended, entry.failure);
    });
    ahead.GiveBack(bytes);
  };
  for (size_t i = 0; i < names.size() && stop_.Signal() == 0; ++i) {
    AheadFile file = ahead.Take(i);
    if (!file.failure) {
      try {
        appender_.CheckNotItself(file.id, names[i]);
      } catch (const RunError& error) {
        ahead.GiveBack(file.size);
        file = AheadFile{error, {}, {}, 0, {}};
      }
    }
    if (file.large && !file.failure) {
      // Too large to hold: copied in pieces, after what came before it.
      write_out();
      const std::string name(names[i]);
      const int64_t before = appender_.appended();
      std::optional<RunError> failure;
      try {
        appender_.Append(*file.large, name);
      } catch (const RunError& error) {
        failure = error;
      }
      Report(body, name, appender_.appended() - before, failure);
      continue;
    }
    batch.Add(i, std::move(file));
    if (batch.bytes() >= kLargeWrite) write_out();
  }
  write_out();
}

void Interpreter::Report(const AppendBody& body, std::string_view name,
                         int64_t appended,
                         const std::optional<RunError>& failure) {
  line_.assign(body.before_name);
  line_.append(name);
  line_.append(body.after_name);
  Say(line_);
  if (failure) CopyFailed(*failure, name);
  Say(CopiedLine(!failure));
  TellAppended(body.destination, appended, !failure);
}

void Interpreter::CopyFailed(const RunError& failure, std::string_view listed) {
  Say(FailureLine(failure));
  if (failure.err != ENOENT || failure.name != listed) Fail(failure);
}

void Interpreter::TellAppended(const std::string& destination, int64_t appended,
                               bool whole) {
  if (events_ && (whole || appended > 0)) {
    events_->Appended(destination, appended);
  }
}

void Interpreter::ForEachListed(
    std::string_view pattern,
    const std::function<bool(std::string_view)>& visit) {
  // A failure to read the folder is the run's, not a command's.
  ForEachMatch(*files_.OpenDirectory(), pattern, [&](std::string_view name) {
    listed_ = name;
    bool go_on = visit(name);
    listed_.clear();
    return go_on;
  });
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
  std::optional<RunError> failure =
      Copy(destination, empty_it, args.sources, first);
  if (failure) CopyFailed(*failure, listed_);
  Say(CopiedLine(!failure));
}

std::optional<RunError> Interpreter::Copy(
    const std::string& destination, bool empty_it,
    const std::vector<std::string>& sources, size_t first) {
  int64_t before = 0;
  try {
    if (empty_it || !appender_.IsOpenOn(destination)) {
      appender_.Open(destination, empty_it);
      if (empty_it && events_) events_->Emptied(destination);
    }
    for (size_t i = first; i < sources.size() && stop_.Signal() == 0; ++i) {
      before = appender_.appended();
      appender_.Append(sources[i]);
      TellAppended(destination, appender_.appended() - before, true);
    }
  } catch (const RunError& error) {
    // A copy that fails is the interpreter's to show; the line goes on.
    TellAppended(destination, appender_.appended() - before, false);
    return error;
  }
  return std::nullopt;
}

}  // namespace msgscan::shell
