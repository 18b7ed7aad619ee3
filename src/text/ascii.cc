/*
 * Byte tests, number parsing and formatting helpers for ASCII text. The three byte tests share
 * AnyByte, which looks at eight bytes at a time, and differ only in the marks they give it; the
 * rest are small functions that keep no state.
 */
#include "text/ascii.h"

#include <fnmatch.h>

#include <charconv>
#include <cstring>

namespace msgscan {

namespace {

// Multiplying kOnes by a byte value repeats that value in all eight bytes of a word.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Whether a byte of `bytes` is one that `byte_is` tells, eight bytes at a
// time: `word_marks` sets a high bit in a word for such a byte, and for no
// other. The last word overlaps the one before it.
template <typename WordMarks, typename ByteIs>
bool AnyByte(std::string_view bytes, WordMarks word_marks, ByteIs byte_is) {
  if (bytes.size() < 8) {
    for (char c : bytes) {
      if (byte_is(static_cast<unsigned char>(c))) return true;
    }
    return false;
  }
  auto marked = [&](size_t at) {
    uint64_t word;
    // Copied because `at` need not be aligned. Byte order does not matter, as only the presence of
    // a mark is asked for.
    std::memcpy(&word, bytes.data() + at, 8);
    return (word_marks(word) & kHigh) != 0;
  };
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    if (marked(at)) return true;
  }
  // For 13 bytes the loop reads 0 to 7 and this reads 5 to 12. It needs at least 8 bytes, hence
  // the separate path for shorter input.
  return marked(bytes.size() - 8);
}

}  // namespace

// Subtracting 0x20 sets the high bit of a smaller byte, and `& ~word` drops bytes from 0x80 on. A
// borrow can mark the next byte wrongly, but it starts only at a byte that really is below 0x20,
// so the answer for the whole word holds.
bool HasControlByte(std::string_view bytes) {
  // A byte below 0x20.
  return AnyByte(
      bytes, [](uint64_t word) { return (word - 0x20 * kOnes) & ~word; },
      [](unsigned char byte) { return byte < 0x20; });
}

bool IsPrintableAscii(std::string_view bytes) {
  // A byte below 0x20, equal to 0x7F or from 0x80 on.
  return !AnyByte(
      bytes,
      [](uint64_t word) {
        // The XOR turns 0x7F into zero, and the last term below marks zero bytes.
        const uint64_t del = word ^ (0x7F * kOnes);
        return word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del);
      },
      [](unsigned char byte) { return byte < 0x20 || byte > 0x7E; });
}

bool IsAscii(std::string_view bytes) {
  // A byte from 0x80 on.
  return !AnyByte(
      bytes, [](uint64_t word) { return word; },
      [](unsigned char byte) { return byte >= 0x80; });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  // Adding on the left avoids an unsigned wrap when `part` is longer than `text`. An empty `part`
  // is found in any text.
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (EqualsIgnoringCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

std::optional<int32_t> ParseNumber(std::string_view text) {
  // Five digits give at most 99999, so `value` cannot overflow.
  constexpr size_t kMaxDigits = 5;
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  int32_t value = 0;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> ParseWholeNumber(std::string_view text, int least,
                                    int most) {
  int n = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, n);
  // "30s" stops before the end and a number too large for an int sets `error`; both give nothing.
  if (error != std::errc() || at != end || n < least || n > most) {
    return std::nullopt;
  }
  return n;
}

std::string PaddedTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string CountOf(int64_t n, std::string_view one, std::string_view many) {
  std::string out = std::to_string(n);
  out += ' ';
  out += n == 1 ? one : many;
  return out;
}

std::string Printable(std::string_view text, size_t most) {
  std::string out;
  AppendPrintable(out, text, most);
  return out;
}

void AppendPrintable(std::string& out, std::string_view text, size_t most) {
  // The limit counts bytes of input: an escaped byte takes four, so 200 bytes may become 803 with
  // the dots.
  const bool cut = text.size() > most;
  if (cut) text = text.substr(0, most);
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  if (cut) out += "...";
}

bool MatchesGlob(const std::string& glob, const std::string& name) {
  // Without FNM_PATHNAME a "*" also matches "/". An error from fnmatch counts as no match.
  return ::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace msgscan
