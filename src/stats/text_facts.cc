/*
 * Counts what a message's writer wrote, line by line, and finds the name of the software used.
 * Begin clears the state, Content gathers a line from pieces of any size, and EndLine hands it to
 * Judge, which sorts it by kind and adds it to the facts. ReadKludge only remembers the PID,
 * because a tearline may still come and goes before it; End closes the last line and settles that
 * choice.
 */
#include "stats/text_facts.h"

#include <algorithm>
#include <cstring>

#include "text/text_line.h"

namespace msgscan {

namespace {

bool StartsWith(std::string_view line, std::string_view head) {
  return line.substr(0, head.size()) == head;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `word` is a version: "1.1.5", "v2", "2.0-beta".
bool IsVersion(std::string_view word) {
  if (word.empty()) return false;
  if (IsDigit(word[0])) return true;
  // "v2" is a version, but a lone "v" or a word such as "vim" is not.
  return word.size() > 1 && (word[0] == 'v' || word[0] == 'V') &&
         IsDigit(word[1]);
}

// A quoted line's mark stands within its first six characters.
constexpr int64_t kQuoteWithin = 6;

// Whether `c` starts a character read as UTF-8 (it is no continuation
// byte).
bool StartsChar(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Only lead bytes are counted, so a character split between two pieces still counts once.
int64_t CharsIn(std::string_view bytes) {
  int64_t n = 0;
  for (const char c : bytes) n += StartsChar(c);
  return n;
}

// Whether the line beginning `line` is quoted: its first ">" within its
// first six characters, each byte one, or read as UTF-8 (`utf8`).
bool IsQuoted(std::string_view line, bool utf8) {
  const size_t mark = line.find('>');
  if (mark == std::string_view::npos) return false;
  // Four Cyrillic letters before the ">" are 8 bytes but 4 characters: the line is quoted when
  // read as UTF-8 and not when read by bytes.
  const int64_t before =
      utf8 ? CharsIn(line.substr(0, mark)) : static_cast<int64_t>(mark);
  return before < kQuoteWithin;
}

}  // namespace

std::string SoftwareName(std::string_view words) {
  std::string name;
  size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && (words[at] == ' ' || words[at] == '\t')) ++at;
    size_t end = at;
    while (end < words.size() && words[end] != ' ' && words[end] != '\t') {
      ++end;
    }
    const std::string_view word = words.substr(at, end - at);
    // The word is empty after trailing blanks, and that test must come first, as the others read
    // word[0].
    if (word.empty() || IsVersion(word) || word[0] == '(' || word[0] == '[' ||
        word == "+") {
      break;
    }
    if (!name.empty()) name += ' ';
    name.append(word);
    at = end;
  }
  return name;
}

void TextFactsReader::Begin() {
  facts_ = TextFacts();
  pid_.clear();
  line_.clear();
  line_bytes_ = 0;
  line_chars_ = 0;
  in_line_ = false;
  first_line_ = true;
}

void TextFactsReader::Content(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const void* lf =
        std::memchr(bytes.data() + at, kTextLineFeed, bytes.size() - at);
    const size_t stop =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data())
           : bytes.size();
    // An empty stretch opens no line, so blank lines are never judged and do not use up
    // `first_line_`.
    if (stop > at) {
      in_line_ = true;
      // Of a 200-byte line only the first 80 bytes are kept, yet all 200 are counted. Six UTF-8
      // characters take at most 24 bytes, so a quote mark still falls within the kept part.
      if (line_.size() < kKeep) {
        line_.append(
            bytes.substr(at, std::min(stop - at, kKeep - line_.size())));
      }
      line_bytes_ += static_cast<int64_t>(stop - at);
      line_chars_ += CharsIn(bytes.substr(at, stop - at));
    }
    // Without a line feed the line stays open, and the next piece continues it.
    if (!lf) break;
    EndLine();
    at = stop + 1;
  }
}

void TextFactsReader::EndLine() {
  if (!in_line_) return;
  Judge(line_, line_bytes_, line_chars_);
  line_.clear();
  line_bytes_ = 0;
  line_chars_ = 0;
  in_line_ = false;
}

void TextFactsReader::ReadKludge(std::string_view line) {
  if (StartsWith(line, "PID:")) pid_ = SoftwareName(line.substr(4));
}

void TextFactsReader::Judge(std::string_view line, int64_t bytes,
                            int64_t chars) {
  const LineKind kind = KindOfLine(line, first_line_);
  first_line_ = false;
  if (kind == LineKind::kTearline) {
    // A later tearline replaces an earlier one; a bare "---" leaves the name empty, so End falls
    // back to the PID.
    facts_.software = SoftwareName(line.substr(3));
    return;
  }
  if (!CountsAsWritten(kind)) return;
  ++facts_.lines;
  facts_.bytes += bytes;
  facts_.chars += chars;
  if (IsQuoted(line, false)) {
    ++facts_.quoted_lines;
    facts_.quoted_bytes += bytes;
  }
  // Characters never outnumber bytes, so a line quoted by bytes is also quoted here, and this
  // count is never the smaller.
  if (IsQuoted(line, true)) {
    ++facts_.utf8_quoted_lines;
    facts_.utf8_quoted_chars += chars;
  }
}

const TextFacts& TextFactsReader::End() {
  EndLine();
  if (facts_.software.empty()) facts_.software = pid_;
  return facts_;
}

}  // namespace msgscan
