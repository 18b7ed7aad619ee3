#ifndef MSGSCAN_TEXT_TEXT_H_
#define MSGSCAN_TEXT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace msgscan {

// Longest text the program handles; an operation that would build a longer
// one raises error 5 instead.
inline constexpr int32_t kTextLimit = 32767;

// A counted byte string of 0 to kTextLimit bytes. Any byte may occur,
// the zero byte included. Positions in the operations below count from 1.
class Text {
 public:
  Text() = default;
  // Raises error 5 when `bytes` is longer than kTextLimit.
  explicit Text(std::string_view bytes);
  Text(const char* bytes) : Text(std::string_view(bytes)) {}

  // Replaces the bytes, keeping the storage. Raises error 5 past the limit,
  // leaving the text as it was.
  void Assign(std::string_view bytes);
  // Replaces the bytes with `a` followed by `b`, in the same way.
  void AssignJoin(std::string_view a, std::string_view b);

  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  // The byte at 1-based position `pos`, as an unsigned value.
  unsigned char at(int32_t pos) const {
    return static_cast<unsigned char>(bytes_[pos - 1]);
  }

  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

// Position of the first `pattern` in `text` at or after `start`; 0 if none.
int32_t FindText(int32_t start, const Text& text, const Text& pattern);

// Up to `count` bytes of `text` from position `start`.
Text MidText(const Text& text, int32_t start, int32_t count);

// The first `n` bytes of `text` (all of it when shorter).
Text LeftText(const Text& text, int32_t n);

// `n` copies of the first byte of `text`.
Text RepeatText(int32_t n, const Text& text);

// The one-byte text holding byte `code` (0 to 255).
Text CharText(int32_t code);

// `a` followed by `b`.
Text JoinText(const Text& a, const Text& b);
Text operator+(const Text& a, const Text& b);

int32_t TextLength(const Text& text);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_TEXT_H_
