// The edge results below are part of the program's contract: the scanner and
// the column fitting rely on them, so the order in which the argument checks
// run matters (an empty text wins over a bad start in FindText, for one).
#include "text/text.h"

#include <cstring>

#include "text/run_error.h"

namespace msgscan {

namespace {

[[noreturn]] void IllegalCall() { throw RunError(kIllegalFunctionCall); }

// A text that would grow past the limit.
[[noreturn]] void TooLong() {
  RunError error(kIllegalFunctionCall);
  error.words = "text longer than 32767 bytes";
  throw error;
}

}  // namespace

Text::Text(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(kTextLimit)) TooLong();
  bytes_.assign(bytes.data(), bytes.size());
}

void Text::Assign(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(kTextLimit)) TooLong();
  bytes_.assign(bytes.data(), bytes.size());
}

void Text::AssignJoin(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > static_cast<size_t>(kTextLimit)) TooLong();
  bytes_.reserve(a.size() + b.size());
  bytes_.assign(a.data(), a.size());
  bytes_.append(b.data(), b.size());
}

int32_t FindText(int32_t start, const Text& text, const Text& pattern) {
  if (text.empty()) return 0;
  if (start < 1) IllegalCall();
  if (start > text.size()) return 0;
  if (pattern.empty()) return start;
  if (pattern.size() > text.size() - start + 1) return 0;
  std::string_view hay = text.view();
  size_t found = hay.find(pattern.view(), static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int32_t>(found) + 1;
}

Text MidText(const Text& text, int32_t start, int32_t count) {
  if (start < 1) IllegalCall();
  if (count < 0) IllegalCall();
  if (start > text.size() || count == 0) return Text();
  return Text(text.view().substr(start - 1, count));
}

Text LeftText(const Text& text, int32_t n) {
  if (n < 0) IllegalCall();
  return Text(text.view().substr(0, n));
}

Text RepeatText(int32_t n, const Text& text) {
  if (text.empty()) IllegalCall();
  if (n < 0) IllegalCall();
  if (n > kTextLimit) IllegalCall();
  return Text(std::string(n, text.data()[0]));
}

Text CharText(int32_t code) {
  if (code < 0 || code > 255) IllegalCall();
  char byte = static_cast<char>(code);
  return Text(std::string_view(&byte, 1));
}

Text JoinText(const Text& a, const Text& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.size() + b.size() > kTextLimit) TooLong();
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a.view());
  joined.append(b.view());
  return Text(joined);
}

Text operator+(const Text& a, const Text& b) { return JoinText(a, b); }

int32_t TextLength(const Text& text) { return text.size(); }

}  // namespace msgscan
