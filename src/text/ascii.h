#ifndef MSGSCAN_TEXT_ASCII_H_
#define MSGSCAN_TEXT_ASCII_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace msgscan {

// ASCII only: DOS names, keywords and kludges fold only the letters A to Z,
// whatever the locale says.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// A blank between the words of a command or a kludge line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `bytes` holds a byte below 0x20, looked at eight bytes at a time.
bool HasControlByte(std::string_view bytes);

// Whether every byte of `bytes` is below 0x80.
bool IsAscii(std::string_view bytes);

// Whether every byte of `bytes` is a printable ASCII character (0x20 to
// 0x7E).
bool IsPrintableAscii(std::string_view bytes);

// The line of a file's `bytes` that starts at `at`: up to its line feed,
// without it; `at` moves past it.
constexpr std::string_view NextLine(std::string_view bytes, size_t& at) {
  size_t end = bytes.find('\n', at);
  if (end == std::string_view::npos) end = bytes.size();
  const std::string_view line = bytes.substr(at, end - at);
  at = end + 1;
  return line;
}

// The bytes of `bytes` before its first zero byte (all of them without
// one): a C string in a fixed field.
constexpr std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// Whether `name` matches the shell pattern `glob`, letters in any case
// (a config's area masks and conditions).
bool MatchesGlob(const std::string& glob, const std::string& name);

// Whether `a` and `b` are the same but for the case of their letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Whether `name` is longer than `ending` and ends in it, letters in any
// case.
inline bool EndsWithIgnoringCase(std::string_view name,
                                 std::string_view ending) {
  return name.size() > ending.size() &&
         EqualsIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

// Whether `text` holds `part` anywhere, letters in any case.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// Up to `N` words of `text`, split at blanks, into `words`; how many there
// are (more than N when there are more).
template <size_t N>
size_t SplitWords(std::string_view text,
                  std::array<std::string_view, N>& words) {
  size_t count = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) {
      if (count < N) words[count] = text.substr(at, end - at);
      ++count;
    }
    at = end;
  }
  return count;
}

// The value of `text` when it is 1 to 5 decimal digits and nothing else.
std::optional<int32_t> ParseNumber(std::string_view text);

// `text`, the whole of it, as a decimal number from `least` to `most` (a
// setting's or an option's value); nothing otherwise.
std::optional<int> ParseWholeNumber(std::string_view text, int least, int most);

// Untrusted text (a setting's value, a file name, a config's word) as a
// line on standard error may hold it: each control byte written as \xNN,
// and cut after `most` bytes, with "..." to say so.
inline constexpr size_t kMostShown = 200;
std::string Printable(std::string_view text, size_t most = kMostShown);
// The same, added to `out`: nothing is allocated while `out` has room.
void AppendPrintable(std::string& out, std::string_view text,
                     size_t most = kMostShown);

// `text` with spaces after it up to `width` bytes, where it is shorter.
std::string PaddedTo(std::string text, size_t width);
// "1 area", "3 areas": `n` and the word for that many.
std::string CountOf(int64_t n, std::string_view one, std::string_view many);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_ASCII_H_
