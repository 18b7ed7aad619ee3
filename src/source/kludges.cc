/*
 * Gathers what one text says of its character set and addresses while its lines go by. Begin must
 * come before each text; after it, kludge lines go to ReadKludge, the other bytes to TakeText and
 * lines with words to ReadTextLine. Once the kludges name a character set, sampling stops, since
 * the sample serves only a guess.
 */
#include "source/kludges.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "text/ascii.h"

namespace msgscan {

namespace {

// Whether `line` starts with `keyword` (upper case) in any letter case;
// if so, what follows it.
bool TakeKeyword(std::string_view& line, std::string_view keyword) {
  // substr shortens to what is there, so a line shorter than the keyword fails to match. The line
  // is left unchanged then, which lets callers try one keyword after another.
  if (!EqualsIgnoringCase(line.substr(0, keyword.size()), keyword)) {
    return false;
  }
  line.remove_prefix(keyword.size());
  return true;
}

// The first word of `text`, after any blanks.
std::string_view FirstWord(std::string_view text) {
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
  if (addresses) addresses_.Reset();
  watch_text_ = watch_text;
  has_text_ = false;
  sampling_ = true;
}

void KludgeReader::TakeText(std::string_view bytes) {
  if (sampling_) {
    std::string& sample = found_.sample;
    // Takes only what still fits: with 250 bytes held, 20 new ones add 6 and end the sampling.
    const size_t take = std::min(bytes.size(), kTextSample - sample.size());
    sample.append(bytes.substr(0, take));
    if (sample.size() == kTextSample) sampling_ = false;
  }
  // Separate from the sampling, which may have ended already; one word is enough to stop looking.
  if (!watch_text_ || has_text_) return;
  for (char c : bytes) {
    if (c != kTextLineEnd && c != kTextLineFeed && !IsBlank(c) &&
        c != kKludgeMark) {
      has_text_ = true;
      return;
    }
  }
}

void KludgeReader::ReadTextLine(LineKind kind, std::string_view head) {
  if (kind == LineKind::kArea) {
    addresses_.echomail = true;
    // Skips the five characters of "AREA:"; substr would throw on a shorter head, so a kArea line
    // must have at least these.
    addresses_.area.assign(FirstWord(head.substr(5)));
  } else if (kind == LineKind::kSeenBy) {
    addresses_.echomail = true;
  } else if (kind == LineKind::kOrigin) {
    addresses_.echomail = true;
    // The address stands in the last parentheses.
    const size_t open = head.rfind('(');
    const size_t close = head.rfind(')');
    // Without a closing parenthesis after the last opening one, an origin found earlier stays.
    if (open != std::string_view::npos && close != std::string_view::npos &&
        close > open) {
      addresses_.origin = std::string(head.substr(open + 1, close - open - 1));
    }
  }
}

// Each match overwrites the earlier value, so the last kludge of a kind counts.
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

void KludgeReader::ReadKludge(std::string_view line) {
  // Cuts the line before anything is read from it, which bounds what is stored.
  line = line.substr(0, kKludgeKeep);
  if (keep_addresses_ && ReadAddress(line)) return;
  // Most kludge lines (MSGID, PATH, PID…) are none of ours.
  if (line.empty() || (line[0] != 'C' && line[0] != 'c')) return;
  if (TakeKeyword(line, "CHRS:") || TakeKeyword(line, "CHARSET:")) {
    found_.identifier.assign(FirstWord(line));
    found_.has_identifier = true;
  } else if (TakeKeyword(line, "CODEPAGE:")) {
    // A value that is no number leaves an earlier code page in place.
    if (std::optional<int32_t> number = ParseNumber(FirstWord(line))) {
      found_.codepage = *number;
    }
  }
  // A text that names its character set is not guessed.
  if (found_.names_one()) sampling_ = false;
}

}  // namespace msgscan
