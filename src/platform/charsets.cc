// iconv decodes into UCS-4 little-endian, assembled byte by byte, so the
// code points do not depend on the machine's byte order. wcwidth has no
// variant that takes a locale, so the UTF-8 locale is made current only for
// the call and the rest of the program keeps the "C" locale.
#include "platform/charsets.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cerrno>

#include "platform/environment.h"

namespace msgscan {

namespace {

class IconvConverter : public Converter {
 public:
  explicit IconvConverter(iconv_t cd) : cd_(cd) {}
  ~IconvConverter() override { ::iconv_close(cd_); }

  void Decode(std::string_view bytes, std::u32string& out) override {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    while (in_left > 0) {
      unsigned char block[256];
      char* put = reinterpret_cast<char*>(block);
      size_t room = sizeof block;
      size_t done = ::iconv(cd_, &in, &in_left, &put, &room);
      int err = errno;
      Collect(block, sizeof block - room, out);
      if (done != static_cast<size_t>(-1)) break;
      if (err == E2BIG) continue;
      // EILSEQ or EINVAL: the byte at `in` starts nothing valid.
      out.push_back(kReplacement);
      ++in;
      --in_left;
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  static void Collect(const unsigned char* ucs4, size_t n,
                      std::u32string& out) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
      out.push_back(static_cast<char32_t>(ucs4[i]) |
                    static_cast<char32_t>(ucs4[i + 1]) << 8 |
                    static_cast<char32_t>(ucs4[i + 2]) << 16 |
                    static_cast<char32_t>(ucs4[i + 3]) << 24);
    }
  }

  iconv_t cd_;
};

class SystemCharsetsImpl : public Charsets {
 public:
  SystemCharsetsImpl() {
    cells_ = ::newlocale(LC_CTYPE_MASK, "", nullptr);
    if (cells_ && !IsUtf8Locale(cells_)) {
      ::freelocale(cells_);
      cells_ = nullptr;
    }
    if (!cells_) cells_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  }

  std::unique_ptr<Converter> Open(const std::string& name) override {
    iconv_t cd = ::iconv_open("UCS-4LE", name.c_str());
    // iconv_open says it failed with (iconv_t)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return std::make_unique<IconvConverter>(cd);
  }

  int CellWidth(char32_t cp) override {
    if (!cells_) return cp < 0x7F && cp >= 0x20 ? 1 : -1;
    locale_t previous = ::uselocale(cells_);
    int width = ::wcwidth(static_cast<wchar_t>(cp));
    ::uselocale(previous);
    return width;
  }

  char32_t Lower(char32_t cp) override {
    if (cp < 0x80 || !cells_) {
      return cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp;
    }
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), cells_));
  }

 private:
  locale_t cells_ = nullptr;
};

}  // namespace

Charsets& SystemCharsets() {
  static SystemCharsetsImpl charsets;
  return charsets;
}

}  // namespace msgscan
