// The guess scores single bytes, not words: a byte above 0x7F is a letter
// of the text's language in the right character set far more often than in
// any other, where it reads as a capital in the middle of a word, a piece
// of a box, a Greek letter or a Cyrillic letter inside a Latin word. That
// alone tells the FidoNet character sets apart on a line or two of text.
#include "screen/charset_guess.h"

#include <endian.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/mutex.h"
#include "screen/cp437.h"

namespace msgscan {

namespace {

// Russian and Ukrainian letters in lower case, and how many of a thousand
// letters of running text they are.
struct Frequency {
  char32_t letter;
  double per_mille;
};
constexpr Frequency kCyrillic[] = {
    {U'о', 109}, {U'е', 85}, {U'а', 80}, {U'и', 74}, {U'н', 67}, {U'т', 63},
    {U'с', 55},  {U'р', 47}, {U'в', 45}, {U'л', 44}, {U'к', 35}, {U'м', 32},
    {U'д', 30},  {U'п', 28}, {U'у', 26}, {U'я', 20}, {U'ы', 19}, {U'ь', 17},
    {U'г', 17},  {U'з', 16}, {U'б', 16}, {U'ч', 14}, {U'й', 12}, {U'х', 10},
    {U'ж', 9},   {U'ш', 7},  {U'ю', 6},  {U'ц', 5},  {U'щ', 4},  {U'э', 3},
    {U'ф', 3},   {U'ъ', 1},  {U'ё', 1},  {U'і', 50}, {U'ї', 6},  {U'є', 4},
    {U'ґ', 1},
};

// Western letters with marks, in lower case: those German, French,
// Swedish and Spanish text is full of, then the rest.
constexpr char32_t kCommonWestern[] = {U'é', U'è', U'à', U'ç', U'ü', U'ä',
                                       U'ö', U'ß', U'å', U'ê', U'ñ'};
constexpr char32_t kOtherWestern[] = {U'â', U'î', U'ô', U'û', U'ë', U'ï', U'ÿ',
                                      U'á', U'í', U'ó', U'ú', U'ø', U'æ', U'œ',
                                      U'ã', U'õ', U'ù', U'ì', U'ò'};
// Capitals of those.
constexpr char32_t kWesternCapitals[] = {U'É', U'È', U'À', U'Ç', U'Ü', U'Ä',
                                         U'Ö', U'Å', U'Ê', U'Ñ', U'Ø', U'Æ',
                                         U'Á', U'Í', U'Ó', U'Ú', U'Ô', U'Â'};
// Punctuation and signs that text in these character sets uses.
constexpr char32_t kTypography[] = {U'«', U'»', U'—', U'–', U'…', U'„',
                                    U'“', U'”', U'‘', U'’', U'№', U'°',
                                    U'·', 0xA0, U'€', U'£', U'§', U'©'};

template <size_t N>
bool In(const char32_t (&list)[N], char32_t c) {
  for (char32_t each : list) {
    if (each == c) return true;
  }
  return false;
}

bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

int CyrillicScore(char32_t c) {
  // The lower case of a capital is 0x20 above it (0x50 for Ѐ..Џ).
  const bool capital = (c >= 0x410 && c <= 0x42F) || (c >= 0x400 && c <= 0x40F);
  const char32_t lower = c >= 0x410 && c <= 0x42F   ? c + 0x20
                         : c >= 0x400 && c <= 0x40F ? c + 0x50
                         : c == U'Ґ'                ? U'ґ'
                                                    : c;
  for (const Frequency& f : kCyrillic) {
    if (f.letter != lower) continue;
    const int weight = static_cast<int>(8 + 4 * std::log2(f.per_mille + 1));
    // Capitals start sentences and names: far fewer than small letters.
    return capital ? weight / 3 : weight;
  }
  return -20;  // a letter of another Cyrillic language
}

// How likely `c` is as a character of Russian, Ukrainian or Western text.
int Score(char32_t c) {
  if (IsCyrillic(c)) return CyrillicScore(c);
  if (In(kCommonWestern, c)) return 30;
  if (In(kOtherWestern, c)) return 20;
  if (In(kWesternCapitals, c)) return 12;
  if (In(kTypography, c)) return 2;
  if (c == kReplacement || (c >= 0x80 && c < 0xA0)) return -80;
  return -40;  // box drawing, blocks, Greek, mathematics, other signs
}

// What standing beside a Latin letter makes of `c`: a Cyrillic letter in a
// Latin word is most unlikely, a Western one is what such words hold.
int BesideLatin(char32_t c) {
  if (IsCyrillic(c)) return -35;
  if (In(kCommonWestern, c) || In(kOtherWestern, c) ||
      In(kWesternCapitals, c)) {
    return 10;
  }
  return 0;
}

// Eight lanes' scores as one vector: two of them hold a byte's scores, and
// stay in registers on any x86-64.
using Lanes = int16_t __attribute__((vector_size(16)));
static_assert(2 * sizeof(Lanes) == 16 * sizeof(int16_t));

// 1 for the bytes of an ASCII letter, 0 for the others.
constexpr std::array<uint8_t, 256> kLatinLetter = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = 1;
  return table;
}();

// The top bit of each of the 8 bytes at `at` that is above 0x7F, in the
// order of the bytes from the lowest bit up.
uint64_t HighBits(const char* at) {
  uint64_t word;
  __builtin_memcpy(&word, at, sizeof word);
  return le64toh(word) & 0x8080808080808080ull;
}

}  // namespace

CharsetGuesser::CharsetGuesser(Charsets& charsets) {
  for (size_t lane = 0; lane < kLanes; ++lane) {
    std::unique_ptr<Converter> converter;
    const bool used = lane < kGuessedCharsets.size();
    const bool cp437 =
        used && std::string_view(kGuessedCharsets[lane]) == "CP437";
    if (used && !cp437) converter = charsets.Open(kGuessedCharsets[lane]);
    // The upper half at once: a byte that is no character decodes to one
    // replacement, so the code points stand byte for byte.
    std::u32string upper;
    if (converter) {
      std::string bytes;
      for (int byte = 0x80; byte < 0x100; ++byte) {
        bytes.push_back(static_cast<char>(byte));
      }
      converter->Decode(bytes, upper);
    }
    for (int byte = 0x80; byte < 0x100; ++byte) {
      int16_t alone = -200;  // a lane of no character set, or none here
      int16_t mixed = -200;
      if (cp437 || upper.size() == 0x80) {
        const char32_t c =
            cp437 ? Cp437CodePoint(static_cast<unsigned char>(byte))
                  : upper[byte - 0x80];
        alone = static_cast<int16_t>(Score(c));
        mixed = static_cast<int16_t>(Score(c) + BesideLatin(c));
      }
      scores_[0][byte - 0x80][lane] = alone;
      scores_[1][byte - 0x80][lane] = mixed;
    }
  }
}

void CharsetGuesser::AddScores(std::string_view piece, Scores& total,
                               size_t& seen) const {
  // The lanes are added eight at a time, in registers.
  Lanes sum_low, sum_high;
  std::memcpy(&sum_low, total.data(), sizeof sum_low);
  std::memcpy(&sum_high, total.data() + 8, sizeof sum_high);
  const char* const data = piece.data();
  // Adds the scores of the byte at `i`, which is above 0x7F. Which table
  // counts is looked up, not branched on: the letters beside a byte follow
  // no pattern a processor could learn.
  auto score = [&](size_t i) {
    const unsigned char byte = static_cast<unsigned char>(data[i]);
    const unsigned before =
        i > 0 ? kLatinLetter[static_cast<unsigned char>(data[i - 1])] : 0;
    const unsigned after =
        i + 1 < piece.size()
            ? kLatinLetter[static_cast<unsigned char>(data[i + 1])]
            : 0;
    const Scores& scores = scores_[before | after][byte - 0x80];
    Lanes add_low, add_high;
    std::memcpy(&add_low, scores.data(), sizeof add_low);
    std::memcpy(&add_high, scores.data() + 8, sizeof add_high);
    sum_low += add_low;
    sum_high += add_high;
    ++seen;
  };
  size_t i = 0;
  // Eight bytes at a time, going only to those above 0x7F, in order.
  for (; i + 8 <= piece.size() && seen < kGuessedBytes; i += 8) {
    uint64_t high = HighBits(data + i);
    while (high != 0 && seen < kGuessedBytes) {
      score(i + static_cast<size_t>(std::countr_zero(high)) / 8);
      high &= high - 1;
    }
  }
  for (; i < piece.size() && seen < kGuessedBytes; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) score(i);
  }
  std::memcpy(total.data(), &sum_low, sizeof sum_low);
  std::memcpy(total.data() + 8, &sum_high, sizeof sum_high);
}

std::optional<std::string> CharsetGuesser::Guess(
    std::span<const std::string_view> pieces) const {
  Scores total{};
  size_t seen = 0;
  for (std::string_view piece : pieces) AddScores(piece, total, seen);
  // One byte says too little to take a guess over the default.
  if (seen < 2) return std::nullopt;
  size_t best = 0;
  for (size_t lane = 1; lane < kGuessedCharsets.size(); ++lane) {
    if (total[lane] > total[best]) best = lane;
  }
  if (total[best] <= 0) return std::nullopt;
  return std::string(kGuessedCharsets[best]);
}

namespace {

// The guessers made, one for each Charsets.
struct Guessers {
  Mutex mutex;
  std::map<const Charsets*, std::unique_ptr<CharsetGuesser>> made
      GUARDED_BY(mutex);
};

}  // namespace

const CharsetGuesser& SharedGuesser(Charsets& charsets) {
  static Guessers guessers;
  MutexLock lock(guessers.mutex);
  std::unique_ptr<CharsetGuesser>& guesser = guessers.made[&charsets];
  if (!guesser) guesser = std::make_unique<CharsetGuesser>(charsets);
  return *guesser;
}

}  // namespace msgscan
