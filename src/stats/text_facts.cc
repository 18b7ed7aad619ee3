#include "stats/text_facts.h"

#include <algorithm>
#include <cstring>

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
  return word.size() > 1 && (word[0] == 'v' || word[0] == 'V') &&
         IsDigit(word[1]);
}

// The quoted line's mark: a ">" within its first six characters.
bool IsQuoted(std::string_view line) {
  const size_t mark = line.find('>');
  return mark != std::string_view::npos && mark < 6;
}

// Where the first CR or LF of `bytes` from `at` on lies: the CR that ends
// lines in a message text, looked for by memchr, then a LF before it (not
// by find_first_of, which looks for each byte of its set in turn).
size_t LineEnd(std::string_view bytes, size_t at) {
  const char* from = bytes.data() + at;
  const size_t n = bytes.size() - at;
  const void* cr = std::memchr(from, '\r', n);
  const size_t before =
      cr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : n;
  const void* lf = std::memchr(from, '\n', before);
  if (lf) return at + static_cast<size_t>(static_cast<const char*>(lf) - from);
  return cr ? at + before : std::string_view::npos;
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
  in_line_ = false;
  first_line_ = true;
}

void TextFactsReader::Feed(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = LineEnd(bytes, at);
    const size_t stop = end == std::string_view::npos ? bytes.size() : end;
    if (stop > at) {
      in_line_ = true;
      if (line_.size() < kKeep) {
        line_.append(
            bytes.substr(at, std::min(stop - at, kKeep - line_.size())));
      }
      line_bytes_ += static_cast<int64_t>(stop - at);
    }
    if (end == std::string_view::npos) break;
    // The LF of a CR LF ends an empty line, which counts for nothing.
    EndLine();
    at = end + 1;
  }
}

void TextFactsReader::EndLine() {
  if (!in_line_) return;
  Judge(line_, line_bytes_, first_line_);
  first_line_ = false;
  line_.clear();
  line_bytes_ = 0;
  in_line_ = false;
}

void TextFactsReader::ReadKludge(std::string_view line) {
  if (StartsWith(line, "PID:")) pid_ = SoftwareName(line.substr(4));
}

void TextFactsReader::Judge(std::string_view line, int64_t bytes, bool first) {
  if (line[0] == '\x01') {
    if (StartsWith(line, "\x01PID:")) pid_ = SoftwareName(line.substr(5));
    return;
  }
  if ((first && StartsWith(line, "AREA:")) || StartsWith(line, "SEEN-BY:") ||
      StartsWith(line, " * Origin:")) {
    return;
  }
  if (line == "---" || StartsWith(line, "--- ")) {
    facts_.software = SoftwareName(line.substr(3));
    return;
  }
  ++facts_.lines;
  facts_.bytes += bytes;
  if (IsQuoted(line)) {
    ++facts_.quoted_lines;
    facts_.quoted_bytes += bytes;
  }
}

const TextFacts& TextFactsReader::End() {
  EndLine();
  if (facts_.software.empty()) facts_.software = pid_;
  return facts_;
}

}  // namespace msgscan
