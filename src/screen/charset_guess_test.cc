#include "screen/charset_guess.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace msgscan {
namespace {

// `utf8` in the character set `name`, or none where a character does not
// fit it.
std::optional<std::string> Encode(const std::string& utf8,
                                  const std::string& name) {
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = utf8;
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  size_t left = in.size();
  char* to = out.data();
  size_t room = out.size();
  const size_t done = iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - room);
  return out;
}

// `bytes` read in the character set `name`.
std::u32string Decode(std::string_view bytes, const std::string& name) {
  std::u32string out;
  if (name == "CP437") {
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      out += byte < 0x80 ? static_cast<char32_t>(byte) : Cp437CodePoint(byte);
    }
    return out;
  }
  SystemCharsets().Open(name)->Decode(bytes, out);
  return out;
}

struct Sample {
  const char* language;
  const char* text;
};

const Sample kSamples[] = {
    {"Russian",
     "Привет всем! Сегодня на узле опять проблемы с модемом, почта шла всю "
     "ночь. Кто знает, как настроить тоссер, чтобы он не терял эхи? Спасибо "
     "заранее за любую помощь, коллеги. "},
    {"Ukrainian",
     "Привіт усім! Сьогодні на вузлі знову проблеми з модемом, пошта йшла "
     "всю ніч. Хто знає, як налаштувати тосер, щоб він не губив "
     "ехоконференції? Дякую заздалегідь за будь-яку допомогу, її дуже чекаю. "},
    {"German",
     "Grüße aus Hamburg! Heute lief die Übertragung über das Modem wieder "
     "sehr schlecht, die Post kam erst gegen Mitternacht. Weiß jemand, wie man "
     "den Tosser einstellt, damit er keine Nachrichten verliert? Schöne "
     "Grüße. "},
    {"French",
     "Bonjour à tous ! Aujourd'hui le modem a encore posé des problèmes, le "
     "courrier n'est arrivé qu'après minuit. Quelqu'un sait-il comment régler "
     "le tosser pour qu'il ne perde plus de messages ? Merci d'avance, à "
     "bientôt. "},
    {"Swedish",
     "Hej allihopa! Idag fungerade modemet dåligt igen, posten kom först "
     "efter midnatt. Är det någon som vet hur man ställer in tossern så att "
     "den inte tappar några meddelanden? Tack på förhand och hälsningar från "
     "Göteborg. "},
    {"English",
     "Hello all! Today the modem gave trouble again, and the mail came in "
     "only after midnight. Does anyone know how to set up the tosser so that "
     "it loses no echo mail? Thanks in advance for any help. "},
};

const char* const kEncodings[] = {"CP866",  "CP1125",     "CP1251", "KOI8-R",
                                  "KOI8-U", "ISO-8859-5", "CP437",  "CP850",
                                  "CP1252", "ISO-8859-1"};

bool IsCyrillicLanguage(const std::string& language) {
  return language == "Russian" || language == "Ukrainian";
}

bool IsWestern(const std::string& name) {
  return name == "CP437" || name == "CP850" || name == "CP1252";
}

// Every sample in every character set it fits, cut to 20, 60, 200 and 2,000
// bytes: from 200 bytes on, the text reads as it was written; from 60 on,
// Russian and Ukrainian never read as Western accents; below that the
// guess may give up, and the text is read in code page 437. The confusion
// table (the character set written, by what the guess read it as) goes to
// the test's output.
TEST(CharsetGuessTest, AccuracyTable) {
  CharsetGuesser guesser(SystemCharsets());
  std::map<std::string, std::map<std::string, int>> confusion;
  int wrong_short = 0;
  for (const Sample& sample : kSamples) {
    std::string text;
    while (text.size() < 3000) text += sample.text;
    for (const char* encoding : kEncodings) {
      std::optional<std::string> bytes = Encode(text, encoding);
      if (!bytes) continue;  // the language does not fit it
      for (size_t cut : {20, 60, 200, 2000}) {
        const std::string piece = bytes->substr(0, cut);
        const std::string_view pieces[] = {piece};
        const std::optional<std::string> guess = guesser.Guess(pieces);
        const std::string read = guess.value_or("CP437");
        const bool right = Decode(piece, read) == Decode(piece, encoding);
        const std::string row = std::string(sample.language) + " " + encoding;
        ++confusion[row][right ? "right" : guess ? read : "(gave up)"];
        const std::string what =
            row + ", " + std::to_string(cut) + " bytes, read as " + read;
        if (cut >= 200) {
          EXPECT_TRUE(right) << what;
        }
        if (cut >= 60 && IsCyrillicLanguage(sample.language)) {
          EXPECT_TRUE(guess && !IsWestern(*guess)) << what;
        }
        if (!right) ++wrong_short;
      }
    }
  }
  std::cout << "Charset guess, by what each text was read as (right, or the "
               "wrong charset), over 4 cuts:\n";
  for (const auto& [row, columns] : confusion) {
    std::cout << "  " << std::left << std::setw(22) << row;
    for (const auto& [column, count] : columns) {
      std::cout << "  " << column << " " << count;
    }
    std::cout << "\n";
  }
  std::cout << "  wrong below 200 bytes: " << wrong_short << "\n";
}

// A Cyrillic word reads as Cyrillic on its own, and not once a Latin
// letter stands beside each of its letters, before it or after it: a
// Cyrillic letter inside a Latin word is most unlikely, in every table.
TEST(CharsetGuessTest, CyrillicBesideLatinLettersIsNotCyrillic) {
  CharsetGuesser guesser(SystemCharsets());
  const std::vector<std::string> russian = {"привет", "сегодня", "почта"};
  // Ukrainian letters tell CP1125 from CP866 and KOI8-U from KOI8-R.
  const std::vector<std::string> ukrainian = {"привіт", "сьогодні", "їжак"};
  for (const char* cyrillic :
       {"CP866", "CP1125", "CP1251", "KOI8-R", "KOI8-U", "ISO-8859-5"}) {
    const std::string name = cyrillic;
    std::string alone, before, after, between;
    for (const std::string& word :
         name == "CP1125" || name == "KOI8-U" ? ukrainian : russian) {
      const std::optional<std::string> bytes = Encode(word, cyrillic);
      ASSERT_TRUE(bytes) << cyrillic;
      alone += *bytes + " ";
      for (char c : *bytes) {
        before += std::string("x") + c + " ";
        after += std::string(1, c) + "x ";
        between += std::string("x") + c;
      }
      between += "x ";
    }
    const auto guess = [&](const std::string& text) {
      const std::string_view pieces[] = {text};
      return guesser.Guess(pieces).value_or("none");
    };
    EXPECT_EQ(guess(alone), cyrillic);
    for (const std::string* text : {&before, &after, &between}) {
      EXPECT_NE(guess(*text), cyrillic) << cyrillic << ": " << *text;
    }
  }
}

// Text with a byte or none above 0x7F says too little: the guess gives up.
TEST(CharsetGuessTest, TooLittleToTell) {
  CharsetGuesser guesser(SystemCharsets());
  for (std::string text : {"", "plain ASCII", "Caf\x82 au lait"}) {
    const std::string_view pieces[] = {text};
    EXPECT_FALSE(guesser.Guess(pieces)) << text;
  }
}

}  // namespace
}  // namespace msgscan
