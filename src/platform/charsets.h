#ifndef MSGSCAN_PLATFORM_CHARSETS_H_
#define MSGSCAN_PLATFORM_CHARSETS_H_

#include <memory>
#include <string>
#include <string_view>

namespace msgscan {

// The character a byte that cannot be decoded is shown as.
inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the bytes of one character set into code points.
class Converter {
 public:
  virtual ~Converter() = default;
  // Appends the code points of `bytes` to `out`. A byte that is not valid
  // where it stands becomes one kReplacement, and decoding goes on after it.
  virtual void Decode(std::string_view bytes, std::u32string& out) = 0;
};

// The C library's character sets and character cells.
class Charsets {
 public:
  virtual ~Charsets() = default;
  // A converter from the character set `name` (as iconv names it), or null
  // when there is none of that name.
  virtual std::unique_ptr<Converter> Open(const std::string& name) = 0;
  // The cells `cp` takes on a UTF-8 terminal (0, 1 or 2), or -1 for a code
  // point that is not printable. Measured under the user's LC_CTYPE when it
  // is UTF-8, else under C.UTF-8.
  virtual int CellWidth(char32_t cp) = 0;
  // `cp` in lower case, for comparing texts in any case, as the same
  // locale has it.
  virtual char32_t Lower(char32_t cp) = 0;
};

// The character sets of the C library: iconv and wcwidth.
Charsets& SystemCharsets();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_CHARSETS_H_
