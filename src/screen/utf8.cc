// Our own decoder rather than iconv's: glibc's UTF-8 decoder lets four-byte
// forms above U+10FFFF through, and a message must not pass one to the
// terminal.
#include "screen/utf8.h"

#include <cstdint>
#include <cstring>

#include "platform/charsets.h"
#include "text/ascii.h"

namespace msgscan {

size_t NextUtf8Character(std::string_view bytes, char32_t& cp) {
  if (bytes.empty()) return 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length;
  char32_t low;  // the smallest code point of that length
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low = 0x80;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (at(i) & 0x3F);
  }
  if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void DecodeUtf8(std::string_view bytes, std::u32string& out) {
  while (!bytes.empty()) {
    char32_t cp;
    size_t length = NextUtf8Character(bytes, cp);
    if (length == 0) {
      out.push_back(kReplacement);
      length = 1;
    } else {
      out.push_back(cp);
    }
    bytes.remove_prefix(length);
  }
}

namespace {

enum class Utf8Kind { kAscii, kMultibyte, kInvalid };

// What `bytes` are: plain ASCII, valid UTF-8 with a character beyond it,
// or not UTF-8. ASCII is passed over eight bytes at a time: most text is.
Utf8Kind KindOf(std::string_view bytes) {
  bool multibyte = false;
  size_t at = 0;
  while (at < bytes.size()) {
    if (at + 8 <= bytes.size()) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        at += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t cp;
    const size_t length = NextUtf8Character(bytes.substr(at), cp);
    if (length == 0) return Utf8Kind::kInvalid;
    multibyte = true;
    at += length;
  }
  return multibyte ? Utf8Kind::kMultibyte : Utf8Kind::kAscii;
}

}  // namespace

bool IsMultibyteUtf8(std::string_view bytes) {
  return KindOf(bytes) == Utf8Kind::kMultibyte;
}

PiecesKind KindOfPieces(std::span<const std::string_view> pieces) {
  bool beyond_ascii = false;
  for (std::string_view piece : pieces) {
    const Utf8Kind kind = KindOf(piece);
    if (kind == Utf8Kind::kInvalid) return PiecesKind::kOther;
    beyond_ascii = beyond_ascii || kind == Utf8Kind::kMultibyte;
  }
  return beyond_ascii ? PiecesKind::kUtf8 : PiecesKind::kAscii;
}

bool PiecesAreUtf8(std::span<const std::string_view> pieces) {
  return KindOfPieces(pieces) == PiecesKind::kUtf8;
}

size_t CutCharacterAtEnd(std::string_view bytes) {
  // A lead byte among the last three, followed only by continuation bytes,
  // and fewer of them than it announces.
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    unsigned char byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    size_t length = byte >= 0xF0 && byte <= 0xF4   ? 4
                    : byte >= 0xE0 && byte <= 0xEF ? 3
                    : byte >= 0xC2 && byte <= 0xDF ? 2
                                                   : 0;
    return length > back ? back : 0;
  }
  return 0;
}

bool FirstHighByteBeginsUtf8(std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    for (size_t i = 0; i < piece.size(); ++i) {
      if (static_cast<unsigned char>(piece[i]) < 0x80) continue;
      char32_t c;
      return NextUtf8Character(piece.substr(i), c) > 1;
    }
  }
  return false;
}

}  // namespace msgscan
