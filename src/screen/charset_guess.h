#ifndef MSGSCAN_SCREEN_CHARSET_GUESS_H_
#define MSGSCAN_SCREEN_CHARSET_GUESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/charsets.h"

namespace msgscan {

// The character sets a message that names none may be written in, as
// iconv names them, in the order a tie goes: the Russian and Ukrainian
// ones of FidoNet, then the Western ones.
inline constexpr std::array<const char*, 9> kGuessedCharsets = {
    "CP866",      "CP1125", "CP1251", "KOI8-R", "KOI8-U",
    "ISO-8859-5", "CP437",  "CP850",  "CP1252"};

// Bytes above 0x7F that a guess looks at, at most: enough to tell the
// character sets apart, few enough to cost next to nothing.
inline constexpr size_t kGuessedBytes = 32;

// Guesses the character set of 8-bit text from its own bytes: each byte
// above 0x7F is read in every candidate character set and scored by how
// likely that character is in Russian, Ukrainian or Western text (its
// letter's frequency, less for a capital, much less for a box-drawing
// piece or a symbol), and a Cyrillic letter between Latin ones counts
// against it. The scores are tables made once, so a guess is a few
// additions a byte.
class CharsetGuesser {
 public:
  explicit CharsetGuesser(Charsets& charsets);

  // The character set of `pieces` (the fields and a sample of the text),
  // or none when they hold too few bytes above 0x7F to tell.
  std::optional<std::string> Guess(
      std::span<const std::string_view> pieces) const;

 private:
  static constexpr size_t kLanes = 16;  // kGuessedCharsets, padded
  using Scores = std::array<int16_t, kLanes>;

  // Adds the scores of the bytes above 0x7F of `piece` to `total`, while
  // `seen` (counting them) is below kGuessedBytes.
  void AddScores(std::string_view piece, Scores& total, size_t& seen) const;

  // [0][i]: byte 0x80 + i on its own; [1][i]: the same beside a Latin
  // letter.
  std::array<std::array<Scores, 128>, 2> scores_;
};

// The guesser of `charsets`, made at its first use and kept for the
// process: its tables cost the opening of eight converters.
const CharsetGuesser& SharedGuesser(Charsets& charsets);

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CHARSET_GUESS_H_
