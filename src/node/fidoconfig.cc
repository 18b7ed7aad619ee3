// The config is read line by line, in one pass over the files as the
// includes join them: a line is continued, stripped of its comment,
// substituted, and then either moves the conditionals or, where they are
// true, says what it says. Most of fidoconfig's keywords belong to the
// tosser and are passed over.
#include "node/fidoconfig.h"

#include <algorithm>
#include <string_view>

#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// Includes nested deeper than this are an error of their own.
constexpr int kMostIncludes = 16;
// The longest line, and the longest value once its [NAME]s are put in: a
// config is small, and a runaway one is stopped before it costs memory.
constexpr size_t kMostLine = 64 * 1024;

// An error of the config at `file`'s `line`: "FILE:LINE: `what` `about`".
[[noreturn]] void ConfigError(const std::string& file, int line,
                              const std::string& what, const char* about) {
  RunError error(kSyntaxError);
  error.name = Printable(file) + ":" + std::to_string(line) + ":" +
               (what.empty() ? "" : " " + Printable(what));
  error.about = about;
  throw error;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The words of `text`, split at blanks; a word in double quotes is one word,
// quotes left out.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) break;
    std::string word;
    if (text[at] == '"') {
      size_t end = text.find('"', at + 1);
      if (end == std::string_view::npos) end = text.size();
      word = text.substr(at + 1, end - at - 1);
      at = std::min(text.size(), end + 1);
    } else {
      while (at < text.size() && !IsBlank(text[at])) word += text[at++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The folder part of `path`, with its slash; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct Condition {
  bool outer;        // the branches around it are taken
  bool taken;        // one of its branches was taken
  bool now;          // the branch it is in is taken
  std::string file;  // where its if stands
  int line;
};

class Reader {
 public:
  Reader(const ConfigReader& read, const ConfigVariable& environment)
      : read_(read), environment_(environment) {}

  NodeConfig Read(const std::string& path) {
    ReadFile(path, nullptr, 0);
    if (!conditions_.empty()) {
      const Condition& open = conditions_.front();
      ConfigError(open.file, open.line, "if", "has no endif");
    }
    return std::move(config_);
  }

 private:
  void Warn(const std::string& file, int line, const std::string& why) {
    config_.warnings.push_back(Printable(file) + ":" + std::to_string(line) +
                               ": " + why);
  }
  void Mistake(const std::string& file, int line, const std::string& why) {
    config_.mistakes.push_back(Printable(file) + ":" + std::to_string(line) +
                               ": " + why);
  }

  bool Active() const { return conditions_.empty() || conditions_.back().now; }

  // Reads the file at `path`, included at `from`'s `from_line` (null for
  // the config itself).
  void ReadFile(const std::string& path, const std::string* from,
                int from_line) {
    ConfigFile file;
    try {
      file = read_(path);
    } catch (RunError& error) {
      // A missing include says where it was asked for.
      if (from) {
        error.name = Printable(*from) + ":" + std::to_string(from_line) + ": " +
                     Printable(error.name);
      }
      throw;
    }
    if (std::find(ids_.begin(), ids_.end(), file.id) != ids_.end()) {
      // The tosser would not take the config either: a mistake.
      Mistake(*from, from_line,
              "include loop: " + Printable(path) + " is not read again");
      return;
    }
    files_.push_back(path);
    ids_.push_back(file.id);
    const std::string& bytes = file.bytes;
    std::string logical;
    int first_line = 0;
    int number = 0;
    size_t at = 0;
    while (at < bytes.size()) {
      std::string_view line = NextLine(bytes, at);
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (logical.empty()) first_line = number;
      if (logical.size() + line.size() > kMostLine) {
        ConfigError(path, first_line, "", "a line longer than 64 KB");
      }
      // A line ending in a blank and a backslash goes on on the next.
      if (line.size() >= 2 && line.back() == '\\' &&
          IsBlank(line[line.size() - 2])) {
        logical.append(line.substr(0, line.size() - 1));
        continue;
      }
      logical.append(line);
      Line(path, first_line, logical);
      logical.clear();
    }
    if (!logical.empty()) Line(path, first_line, logical);
    files_.pop_back();
    ids_.pop_back();
  }

  // `line` up to its comment; a comment character in double quotes (in a
  // description) is text.
  std::string WithoutComment(std::string_view line) const {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (!quoted && line[i] == comment_ && (i == 0 || IsBlank(line[i - 1]))) {
        return std::string(line.substr(0, i));
      }
    }
    return std::string(line);
  }

  std::optional<std::string> Variable(const std::string& name) const {
    const std::string key = Upper(name);
    if (key == "MODULE") return "msgscan";
    if (key == "OS") return "UNIX";
    auto found = variables_.find(key);
    if (found != variables_.end()) return found->second;
    if (std::optional<std::string> value = environment_(name)) return value;
    return environment_(key);
  }

  // `line` (of `file`'s `number`) with each [NAME] replaced by its
  // value. A name that is not set is an error, when `strict`, but in double
  // quotes (a description), where it stays as written.
  std::string Substitute(const std::string& line, const std::string& file,
                         int number, bool strict = true) const {
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
      const size_t open = line.find('[', at);
      const size_t close =
          open == std::string::npos ? open : line.find(']', open + 1);
      if (close == std::string::npos) break;
      out.append(line, at, open - at);
      const std::string name = line.substr(open + 1, close - open - 1);
      std::optional<std::string> value =
          name.empty() ? std::nullopt : Variable(name);
      if (!value && strict && !name.empty() && !InQuotes(line, open)) {
        ConfigError(file, number, "[" + name + "]", "is not set");
      }
      out += value ? *value : line.substr(open, close - open + 1);
      if (out.size() > kMostLine) {
        ConfigError(file, number, "",
                    "a value longer than 64 KB once its [NAME]s are put in");
      }
      at = close + 1;
    }
    out.append(line, std::min(at, line.size()));
    return out;
  }

  // Whether the byte at `at` of `line` stands between double quotes.
  static bool InQuotes(const std::string& line, size_t at) {
    return std::count(line.begin(), line.begin() + static_cast<long>(at), '"') %
               2 !=
           0;
  }

  // The truth of a condition: "A == B", "A != B", "A =~ PATTERN",
  // "A !~ PATTERN", or a value alone.
  static bool Holds(std::string_view condition) {
    for (const char* op : {"==", "!=", "=~", "!~"}) {
      const size_t at = condition.find(op);
      if (at == std::string_view::npos) continue;
      const std::string left(Trim(condition.substr(0, at)));
      const std::string right(Trim(condition.substr(at + 2)));
      const std::string_view o(op);
      if (o == "==" || o == "!=") {
        return EqualsIgnoringCase(left, right) == (o == "==");
      }
      const bool match = MatchesGlob(right, left);
      return match == (o == "=~");
    }
    const std::string value = Upper(Trim(condition));
    return !value.empty() && value != "0" && value != "NO" && value != "OFF" &&
           value != "FALSE";
  }

  static bool IsConditional(const std::string& keyword) {
    return keyword == "IF" || keyword == "IFNOT" || keyword == "IFDEF" ||
           keyword == "IFNDEF" || keyword == "ELSEIF" || keyword == "ELSE" ||
           keyword == "ENDIF";
  }

  // Whether the condition of `keyword` decides anything here: one in a
  // branch not taken, or after a branch taken, is not looked at.
  bool ConditionLookedAt(const std::string& keyword) const {
    if (keyword == "ELSEIF") {
      return !conditions_.empty() && conditions_.back().outer &&
             !conditions_.back().taken;
    }
    return keyword != "ELSE" && keyword != "ENDIF" && Active();
  }

  // Moves the conditionals when `keyword` is one of theirs.
  bool Conditional(const std::string& keyword, std::string_view rest,
                   const std::string& file, int line) {
    if (keyword == "IF" || keyword == "IFNOT" || keyword == "IFDEF" ||
        keyword == "IFNDEF") {
      bool holds;
      if (keyword == "IFDEF" || keyword == "IFNDEF") {
        holds = Variable(std::string(Trim(rest))).has_value() ==
                (keyword == "IFDEF");
      } else {
        bool negate = keyword == "IFNOT";
        std::string_view condition = Trim(rest);
        if (keyword == "IF" && condition.size() > 4 &&
            EqualsIgnoringCase(condition.substr(0, 4), "not ")) {
          negate = true;
          condition = Trim(condition.substr(4));
        }
        holds = Holds(condition) != negate;
      }
      const bool outer = Active();
      conditions_.push_back(
          {outer, outer && holds, outer && holds, file, line});
      return true;
    }
    if (keyword == "ELSEIF" || keyword == "ELSE" || keyword == "ENDIF") {
      if (conditions_.empty()) {
        Warn(file, line, Lower(keyword) + " without its if; skipped");
        return true;
      }
      Condition& c = conditions_.back();
      if (keyword == "ENDIF") {
        conditions_.pop_back();
      } else if (keyword == "ELSE") {
        c.now = c.outer && !c.taken;
        c.taken = true;
      } else {
        const bool holds = c.outer && !c.taken && Holds(Trim(rest));
        c.now = holds;
        c.taken = c.taken || holds;
      }
      return true;
    }
    return false;
  }

  static std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }

  // commentChar names the comment character itself, so it is read before
  // comments are cut: "commentChar #" works. Whether `raw` was that line.
  bool CommentChar(const std::string& file, int number, std::string_view raw) {
    const std::string_view whole = Trim(raw);
    if (whole.size() <= 12 ||
        !EqualsIgnoringCase(whole.substr(0, 11), "commentchar") ||
        !IsBlank(whole[11])) {
      return false;
    }
    if (!Active()) return true;
    const std::string_view character = Trim(whole.substr(12));
    if (character.size() != 1) {
      Warn(file, number, "commentChar takes one character; skipped");
    } else {
      comment_ = character[0];
    }
    return true;
  }

  void Line(const std::string& file, int number, const std::string& raw) {
    if (CommentChar(file, number, raw)) return;
    const std::string uncommented = WithoutComment(raw);
    std::string_view trimmed = Trim(uncommented);
    if (trimmed.empty()) return;
    const size_t space = trimmed.find_first_of(" \t");
    const std::string keyword = Upper(trimmed.substr(0, space));
    const std::string rest(space == std::string_view::npos
                               ? std::string_view()
                               : Trim(trimmed.substr(space)));
    // Lines of a branch not taken are not substituted: a [NAME] there may
    // be one that the branch taken sets.
    if (IsConditional(keyword)) {
      Conditional(keyword,
                  Substitute(rest, file, number, ConditionLookedAt(keyword)),
                  file, number);
      return;
    }
    if (!Active()) return;
    if (trimmed.find('`') != std::string_view::npos) {
      Warn(file, number, "the output of a `command` is never run; skipped");
      return;
    }
    Say(keyword, Substitute(rest, file, number), file, number);
  }

  // What a line of `keyword` says, with `rest` substituted.
  void Say(const std::string& keyword, std::string_view rest,
           const std::string& file, int number) {
    if (keyword == "SET") {
      Set(rest, file, number);
    } else if (keyword == "INCLUDE") {
      Include(file, number, std::string(Trim(rest)));
    } else if (keyword == "SYSOP") {
      config_.sysop = std::string(rest);
    } else if (keyword == "NAME") {
      config_.name = std::string(Trim(rest));
    } else if (keyword == "ADDRESS") {
      const std::vector<std::string> words = Words(rest);
      if (config_.address.empty() && !words.empty()) {
        config_.address = words[0];
      }
    } else if (keyword == "OUTBOUND") {
      config_.outbound = std::string(Trim(rest));
    } else if (keyword == "INBOUND" || keyword == "PROTINBOUND" ||
               keyword == "LOCALINBOUND") {
      const std::string dir(Trim(rest));
      if (!dir.empty() &&
          std::find(config_.inbounds.begin(), config_.inbounds.end(), dir) ==
              config_.inbounds.end()) {
        config_.inbounds.push_back(dir);
      }
    } else if (keyword == "ECHOAREADEFAULTS") {
      defaults_ = Words(rest);
      if (defaults_.size() == 1 && EqualsIgnoringCase(defaults_[0], "off")) {
        defaults_.clear();
      }
    } else if (keyword == "ECHOAREA" || keyword == "NETMAILAREA" ||
               keyword == "LOCALAREA" || keyword == "BADAREA" ||
               keyword == "DUPEAREA") {
      AreaLine(keyword, file, number, Words(rest));
    }
  }

  void Set(std::string_view rest, const std::string& file, int number) {
    const size_t equals = rest.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      Warn(file, number, "set without NAME=value; skipped");
      return;
    }
    std::string value(Trim(rest.substr(equals + 1)));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    variables_[Upper(Trim(rest.substr(0, equals)))] = value;
  }

  void Include(const std::string& file, int number, std::string path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
      path = path.substr(1, path.size() - 2);
    }
    if (path.empty()) {
      Warn(file, number, "include without a file; skipped");
      return;
    }
    if (path[0] != '/') path = FolderOf(file) + path;
    if (static_cast<int>(files_.size()) > kMostIncludes) {
      ConfigError(file, number, "", "includes nested deeper than 16");
    }
    ReadFile(path, &file, number);
  }

  // The kind that `-b KIND` names, or the word where msgscan reads no such
  // kind.
  static void SetBase(ConfigArea& area, const std::string& kind) {
    const std::optional<BaseKind> known = BaseKindNamed(kind);
    area.base = known.value_or(BaseKind::kMsg);
    area.unread_base = known ? std::string() : kind;
  }

  void AreaLine(const std::string& keyword, const std::string& file, int number,
                const std::vector<std::string>& words) {
    if (words.size() < 2 || words[0][0] == '-' || words[1][0] == '-') {
      Mistake(file, number, "an area line needs a name and a path; skipped");
      return;
    }
    ConfigArea area;
    area.keyword = keyword == "ECHOAREA"      ? "EchoArea"
                   : keyword == "NETMAILAREA" ? "NetmailArea"
                   : keyword == "LOCALAREA"   ? "LocalArea"
                   : keyword == "BADAREA"     ? "BadArea"
                                              : "DupeArea";
    area.name = words[0];
    area.path = words[1];
    area.file = file;
    area.line = number;
    auto options = [&](const std::vector<std::string>& list, size_t from) {
      for (size_t i = from; i < list.size(); ++i) {
        const std::string option = Lower(list[i]);
        if (option == "-b" && i + 1 < list.size()) {
          SetBase(area, Lower(list[++i]));
        } else if (option == "-d" && i + 1 < list.size()) {
          area.description = list[++i];
        } else if (option == "-pass") {
          area.pass = true;
        }
      }
    };
    if (keyword == "ECHOAREA") options(defaults_, 0);
    options(words, 2);
    if (!area.unread_base.empty()) {
      Mistake(file, number,
              "an unknown message base type '" + Printable(area.unread_base) +
                  "'; the area is skipped");
    }
    config_.areas.push_back(std::move(area));
  }

  const ConfigReader& read_;
  const ConfigVariable& environment_;
  NodeConfig config_;
  std::map<std::string, std::string> variables_;  // by upper-case name
  std::vector<std::string> defaults_;             // EchoAreaDefaults' words
  std::vector<Condition> conditions_;
  std::vector<std::string> files_;  // being read, the outermost first
  std::vector<FileId> ids_;         // the same files' identities
  char comment_ = '#';
};

}  // namespace

NodeConfig ReadFidoconfig(const std::string& path, const ConfigReader& read,
                          const ConfigVariable& environment) {
  return Reader(read, environment).Read(path);
}

}  // namespace msgscan
