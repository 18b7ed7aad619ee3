// The text is looked at only where it holds 0x01 (memchr finds those), and
// whether such a byte starts a line is told from the bytes just before it,
// so a long text costs little more than the search for its zero byte.
#include "scan/kludges.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr char kKludgeMark = 0x01;
constexpr char kLineEnd = 0x0D;
constexpr char kLineFeed = 0x0A;

// Whether `line` starts with `keyword` (upper case) in any letter case;
// if so, what follows it.
bool TakeKeyword(std::string_view& line, std::string_view keyword) {
  // substr stops at the end of a line shorter than `keyword`, which then doesn't match. On no
  // match `line` stays whole, so that the next keyword can be tried on it.
  if (!EqualsIgnoringCase(line.substr(0, keyword.size()), keyword)) {
    return false;
  }
  line.remove_prefix(keyword.size());
  return true;
}

// The first word of `text`, after any blanks.
std::string_view FirstWord(std::string_view text) {
  // With nothing but blanks both ends reach text.size() and the word is empty, as after a bare
  // "CHRS:".
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return text.substr(start, end - start);
}

}  // namespace

void KludgeReader::Begin(bool watch_text, bool addresses) {
  found_.Reset();
  keep_addresses_ = addresses;
  // Without `addresses` the earlier text's address kludges stay in place, so addresses() means
  // something only after a Begin that asked for them.
  if (addresses) addresses_.Reset();
  watch_text_ = watch_text;
  has_text_ = false;
  sampling_ = true;
  text_line_.clear();
  text_line_start_ = true;
  first_text_line_ = true;
  line_start_ = true;
  in_kludge_ = false;
  line_size_ = 0;
}

// Steps back over line feeds to the byte that decides. In "Hi\r\n\n" followed by 0x01, `at` goes
// from 5 to 3 and finds the 0x0D at 2: a line start. In "Hi\n" it goes from 3 to 2 and finds the
// "i": none. When only line feeds lie between, the answer for `from` holds, which may come from an
// earlier piece.
bool KludgeReader::StartsLine(std::string_view bytes, size_t from,
                              bool from_starts, size_t at) {
  while (at > from && bytes[at - 1] == kLineFeed) --at;
  if (at == from) return from_starts;
  return bytes[at - 1] == kLineEnd;
}

void KludgeReader::Keep(std::string_view bytes) {
  // Once line_ is full this is 0, so the rest of a long line is dropped while Feed still looks for
  // its end.
  size_t take = std::min(bytes.size(), kKludgeKeep - line_size_);
  std::memcpy(line_ + line_size_, bytes.data(), take);
  line_size_ += take;
}

// Switches between two searches: inside a kludge line for its 0x0D, outside for the next 0x01.
// What a piece leaves open is carried to the next call in in_kludge_, line_ and line_start_, so a
// cut may fall anywhere.
void KludgeReader::Feed(std::string_view bytes) {
  size_t pos = 0;
  bool pos_starts = line_start_;
  while (pos < bytes.size()) {
    if (in_kludge_) {
      const void* end =
          std::memchr(bytes.data() + pos, kLineEnd, bytes.size() - pos);
      if (!end) {
        Keep(bytes.substr(pos));
        line_start_ = false;
        return;
      }
      size_t at = static_cast<const char*>(end) - bytes.data();
      Keep(bytes.substr(pos, at - pos));
      ReadLine();
      pos = at + 1;
      pos_starts = true;
      // Drops a text line begun by the line feed before this kludge line, so that it isn't joined
      // to the text that follows.
      text_line_start_ = true;
      continue;
    }
    const void* mark =
        std::memchr(bytes.data() + pos, kKludgeMark, bytes.size() - pos);
    if (!mark) {
      ReadText(bytes.substr(pos));
      break;
    }
    size_t at = static_cast<const char*>(mark) - bytes.data();
    ReadText(bytes.substr(pos, at - pos));
    if (StartsLine(bytes, pos, pos_starts, at)) {
      in_kludge_ = true;
      line_size_ = 0;
    }
    // A 0x01 in mid-line opens nothing: it is passed over, reaches neither the sample nor the text
    // line, and the line goes on after it.
    pos = at + 1;
    pos_starts = false;
  }
  if (!in_kludge_)
    line_start_ = StartsLine(bytes, pos, pos_starts, bytes.size());
}

void KludgeReader::ReadText(std::string_view bytes) {
  if (watch_text_) Watch(bytes);
  if (sampling_) Sample(bytes);
  if (keep_addresses_) WatchLines(bytes);
}

void KludgeReader::Sample(std::string_view bytes) {
  std::string& sample = found_.sample;
  // Can't wrap below zero, as sampling ends once the sample is full. With 200 bytes held and 100
  // fed, 56 are taken.
  const size_t take = std::min(bytes.size(), kTextSample - sample.size());
  sample.append(bytes.substr(0, take));
  if (sample.size() == kTextSample) sampling_ = false;
}

void KludgeReader::Watch(std::string_view bytes) {
  for (char c : bytes) {
    if (c != kLineEnd && c != kLineFeed && !IsBlank(c) && c != kKludgeMark) {
      has_text_ = true;
      return;
    }
  }
}

void KludgeReader::End() {
  if (in_kludge_) ReadLine();
  // A last line without its 0x0D has not been read by WatchLines yet.
  if (keep_addresses_ && !text_line_start_) ReadTextLine();
}

void KludgeReader::WatchLines(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (text_line_start_) {
      text_line_.clear();
      text_line_start_ = false;
    }
    const void* cr =
        std::memchr(bytes.data() + pos, kLineEnd, bytes.size() - pos);
    const size_t end =
        cr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes.data())
           : bytes.size();
    const size_t take = std::min(end - pos, kKludgeKeep - text_line_.size());
    text_line_.append(bytes.substr(pos, take));
    // The line goes on in the next piece: text_line_start_ stays false, so what is held is added
    // to and not cleared.
    if (!cr) return;
    ReadTextLine();
    pos = end + 1;
    text_line_start_ = true;
  }
}

void KludgeReader::ReadTextLine() {
  std::string_view line = text_line_;
  while (!line.empty() && line.front() == kLineFeed) line.remove_prefix(1);
  // Neither a kludge line nor an empty line uses up the first place: in "\r\nAREA:X\r" the AREA
  // line still counts as the first.
  const bool first = first_text_line_;
  if (!line.empty()) first_text_line_ = false;
  if ((first && line.starts_with("AREA:")) || line.starts_with("SEEN-BY:")) {
    addresses_.echomail = true;
  } else if (line.starts_with(" * Origin:")) {
    addresses_.echomail = true;
    // The address stands in the last parentheses.
    const size_t open = line.rfind('(');
    const size_t close = line.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos &&
        close > open) {
      addresses_.origin = std::string(line.substr(open + 1, close - open - 1));
    }
  }
  text_line_.clear();
}

bool KludgeReader::ReadAddress(std::string_view line) {
  auto rest = [](std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return std::string(text);
  };
  if (TakeKeyword(line, "MSGID:")) {
    addresses_.msgid = rest(line);
  } else if (TakeKeyword(line, "INTL ")) {
    addresses_.intl = rest(line);
  } else if (TakeKeyword(line, "FMPT ")) {
    addresses_.fmpt = rest(line);
  } else if (TakeKeyword(line, "TOPT ")) {
    addresses_.topt = rest(line);
  } else if (TakeKeyword(line, "TZUTC:")) {
    addresses_.tzutc = std::string(FirstWord(line));
  } else {
    return false;
  }
  return true;
}

void KludgeReader::ReadLine() {
  in_kludge_ = false;
  const std::string_view line(line_, line_size_);
  line_size_ = 0;
  ReadKept(line);
}

void KludgeReader::ReadKludge(std::string_view line) {
  ReadKept(line.substr(0, kKludgeKeep));
}

void KludgeReader::ReadKept(std::string_view line) {
  if (keep_addresses_ && ReadAddress(line)) return;
  // Most kludge lines (MSGID, PATH, PID…) are none of ours.
  if (line.empty() || (line[0] != 'C' && line[0] != 'c')) return;
  if (TakeKeyword(line, "CHRS:") || TakeKeyword(line, "CHARSET:")) {
    found_.identifier.assign(FirstWord(line));
    found_.has_identifier = true;
  } else if (TakeKeyword(line, "CODEPAGE:")) {
    if (std::optional<int32_t> number = ParseNumber(FirstWord(line))) {
      found_.codepage = *number;
    }
  }
  // A text that names its character set is not guessed.
  if (found_.names_one()) sampling_ = false;
}

}  // namespace msgscan
