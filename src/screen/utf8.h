#ifndef MSGSCAN_SCREEN_UTF8_H_
#define MSGSCAN_SCREEN_UTF8_H_

#include <span>
#include <string>
#include <string_view>

namespace msgscan {

// The length of the valid character at the front of `bytes` (as DecodeUtf8
// takes it) and its code point in `cp`, or 0 when the first byte starts
// none (or there is none).
size_t NextUtf8Character(std::string_view bytes, char32_t& cp);

// Appends the UTF-8 bytes of `cp` to `out`.
void AppendUtf8(char32_t cp, std::string& out);

// Appends the code points of the UTF-8 `bytes` to `out`, strictly: no
// overlong forms, no surrogates, nothing above U+10FFFF. Each byte that does
// not belong to a valid character becomes one U+FFFD, and decoding goes on
// with the next byte.
void DecodeUtf8(std::string_view bytes, std::u32string& out);

// Whether `bytes` is valid UTF-8 (as DecodeUtf8 takes it) and holds at least
// one character of more than one byte.
bool IsMultibyteUtf8(std::string_view bytes);

// The one rule for text that says nothing of its character set: it is
// UTF-8 when every one of `pieces` is ASCII or valid UTF-8, and one of them
// holds a character beyond ASCII.
bool PiecesAreUtf8(std::span<const std::string_view> pieces);
// What `pieces` are together: all ASCII, UTF-8 by that rule, or neither.
enum class PiecesKind { kAscii, kUtf8, kOther };
PiecesKind KindOfPieces(std::span<const std::string_view> pieces);

// Whether the first byte from 0x80 on among `pieces` begins a character of
// UTF-8 of more bytes: text in an 8-bit set fails at once, almost always.
bool FirstHighByteBeginsUtf8(std::span<const std::string_view> pieces);

// The count of bytes at the end of `bytes` that begin a character of more
// bytes than are left, as when a cut fell inside it; 0 when there are none.
size_t CutCharacterAtEnd(std::string_view bytes);

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_UTF8_H_
