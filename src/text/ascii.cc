#include "text/ascii.h"

#include <cstring>

namespace msgscan {

bool HasControlByte(std::string_view bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // A byte below 0x20 sets its high bit here, and no other byte does.
  auto has_one = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return ((word - 0x20 * kOnes) & ~word & kHigh) != 0;
  };
  if (bytes.size() < 8) {
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
  }
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    if (has_one(at)) return true;
  }
  // The last word overlaps the one before it.
  return has_one(bytes.size() - 8);
}

bool IsPrintableAscii(std::string_view bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // Eight bytes at a time: a byte below 0x20, equal to 0x7F or from 0x80
  // on sets its high bit here, and no other byte does.
  auto printable = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    const uint64_t del = word ^ (0x7F * kOnes);
    return ((word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) &
            kHigh) == 0;
  };
  if (bytes.size() < 8) {
    for (char c : bytes) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
  }
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    if (!printable(at)) return false;
  }
  // The last word overlaps the one before it.
  return printable(bytes.size() - 8);
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (EqualsIgnoringCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

std::optional<int32_t> ParseNumber(std::string_view text) {
  constexpr size_t kMaxDigits = 5;
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  int32_t value = 0;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace msgscan
