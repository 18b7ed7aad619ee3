#include "stats/stats_reader.h"

#include "platform/environment.h"
#include "screen/json_lines.h"
#include "screen/utf8.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

char32_t AsciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The length of the reply prefix at the start of `s`, 0 for none.
size_t ReplyPrefix(const std::u32string& s, size_t at) {
  if (s.size() < at + 3 || AsciiLower(s[at]) != 'r' ||
      AsciiLower(s[at + 1]) != 'e') {
    return 0;
  }
  size_t i = at + 2;
  if (s[i] == '^') {
    ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return 0;
  } else if (s[i] == '[') {
    ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits || i >= s.size() || s[i] != ']') return 0;
    ++i;
  }
  if (i >= s.size() || s[i] != ':') return 0;
  return i + 1 - at;
}

// Where `subject` starts without its reply prefixes.
size_t PastReplies(const std::u32string& subject) {
  size_t at = 0;
  while (true) {
    while (at < subject.size() && IsBlank(subject[at])) ++at;
    const size_t prefix = ReplyPrefix(subject, at);
    if (prefix == 0) return at;
    at += prefix;
  }
}

}  // namespace

std::u32string WithoutReplies(const std::u32string& subject) {
  return subject.substr(PastReplies(subject));
}

StatsReader::StatsReader(Charsets& charsets)
    : charsets_(charsets), message_charsets_(charsets, "") {}

void StatsReader::Decode(std::string_view charset, std::string_view field,
                         std::string& shown, std::string& key, bool subject) {
  chars_.clear();
  message_charsets_.Decode(charset, field, chars_);
  // Blanks collapsed to one space, none at either end.
  shown.clear();
  key.clear();
  bool blank = false;
  for (size_t i = subject ? PastReplies(chars_) : 0; i < chars_.size(); ++i) {
    const char32_t c = chars_[i];
    if (IsBlank(c)) {
      blank = !shown.empty();
      continue;
    }
    if (blank) {
      shown += ' ';
      key += ' ';
    }
    blank = false;
    AppendUtf8(c, shown);
    AppendUtf8(charsets_.Lower(c), key);
  }
}

const StatsMessage& StatsReader::Read(const Message& m,
                                      const TextFacts& facts) {
  const std::string_view charset = m.charset;
  StatsMessage& s = message_;
  Decode(charset, m.from, s.from, s.from_key, false);
  Decode(charset, m.to, s.to, s.to_key, false);
  Decode(charset, m.subject, s.subject, s.subject_key, true);
  s.date = m.written;
  s.net.clear();
  if (m.orig && m.orig->zone) {
    s.net = std::to_string(*m.orig->zone) + ":" + std::to_string(m.orig->net);
  } else if (m.orig) {
    s.net = std::to_string(m.orig->net);
  }
  s.text = facts;
  // Counted in characters of the decoded text: a message in UTF-8 by its
  // characters, one in an 8-bit charset by its bytes, each one.
  const bool utf8 = NamesUtf8(charset);
  s.chars = utf8 ? facts.chars : facts.bytes;
  s.quoted_lines = utf8 ? facts.utf8_quoted_lines : facts.quoted_lines;
  s.quoted_chars = utf8 ? facts.utf8_quoted_chars : facts.quoted_bytes;
  // The tearline's and the PID's words are the writer's, in its set.
  if (!IsAscii(facts.software)) {
    chars_.clear();
    message_charsets_.Decode(charset, facts.software, chars_);
    s.text.software.clear();
    for (char32_t c : chars_) AppendUtf8(c, s.text.software);
  }
  return s;
}

}  // namespace msgscan
