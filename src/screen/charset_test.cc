/*
 * Checks how a message's character set is named, chosen and applied, with table-driven cases. The
 * first test turns kludge identifiers into names with CharsetName. The second feeds kludges and
 * header fields to MessageCharsets::Choose, and the third passes a chosen name on to Decode. The
 * last two work on what SystemCharsets() supplies, so their results depend on that library having
 * the sets named here.
 */
#include "screen/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace msgscan {
namespace {

using testing::Chrs;

TEST(CharsetTest, KludgeIdentifiersNameTheCharacterSets) {
  const struct {
    // An identifier can be matched in any letter case, as the "ibm866" and "koi8r" rows show;
    // codepage is -1 in the rows without a code page kludge.
    const char* identifier;
    int32_t codepage;
    const char* name;  // nullptr: not known
  } table[] = {
      {"CP866", -1, "CP866"},
      {"ibm866", -1, "CP866"},
      {"+7_FIDO", -1, "CP866"},
      {"+7", -1, "CP866"},
      {"Fido7", -1, "CP866"},
      {"RUFIDO", -1, "CP866"},
      {"CP437", -1, "CP437"},
      {"cp850", -1, "CP850"},
      {"CP852", -1, "CP852"},
      {"CP865", -1, "CP865"},
      {"CP1125", -1, "CP1125"},
      {"CP1250", -1, "CP1250"},
      {"cp1251", -1, "CP1251"},
      {"CP1252", -1, "CP1252"},
      {"LATIN-1", -1, "ISO-8859-1"},
      {"latin-2", -1, "ISO-8859-2"},
      {"LATIN-5", -1, "ISO-8859-9"},
      {"LATIN-9", -1, "ISO-8859-15"},
      {"KOI8-R", -1, "KOI8-R"},
      {"koi8r", -1, "KOI8-R"},
      {"KOI8", -1, "KOI8-R"},
      {"KOI8-U", -1, "KOI8-U"},
      {"ISO-8859-5", -1, "ISO-8859-5"},
      {"iso8859-15", -1, "ISO-8859-15"},
      {"MAC", -1, "MACINTOSH"},
      {"CP10000", -1, "MACINTOSH"},
      {"UTF-8", -1, "UTF-8"},
      {"utf8", -1, "UTF-8"},
      {"IBMPC", 866, "CP866"},
      {"IBMPC", -1, ""},
      {"ASCII", -1, ""},
      {"KLINGON", -1, nullptr},
      {"ISO-8859-17", -1, nullptr},
      {"ISO-8859-", -1, nullptr},
      {"ISO-8859-1x", -1, nullptr},
      {"", -1, nullptr},
  };
  for (const auto& row : table) {
    std::optional<std::string> name = CharsetName(row.identifier, row.codepage);
    if (row.name) {
      // An empty optional equals no string, so the "" rows demand an identifier that is known but
      // names no set by itself, which differs from an unknown one.
      EXPECT_EQ(name, std::string(row.name)) << row.identifier;
    } else {
      EXPECT_FALSE(name) << row.identifier;
    }
  }
}

TEST(CharsetTest, EachMessageGetsTheCharacterSetItSays) {
  // The literal is split before "e" because e is a hex digit and would otherwise be read as part
  // of the \x9f escape.
  const std::string utf8_subject =
      "Gr\xc3\xbc\xc3\x9f"
      "e";
  const std::string cp437_subject =
      "Gr\x81\xe1"
      "e";
  const struct {
    const char* what;
    CharsetKludges kludges;
    std::string subject;
    const char* chosen;
  } table[] = {
      {"CHRS", Chrs("CP866"), "x", "CP866"},
      {"CHRS wins over UTF-8 fields", Chrs("KOI8-R"), utf8_subject, "KOI8-R"},
      {"IBMPC with a code page", Chrs("IBMPC", 1251), "x", "CP1251"},
      {"IBMPC alone", Chrs("IBMPC"), utf8_subject, "CP437"},
      {"a code page alone", Chrs(nullptr, 852), "x", "CP852"},
      {"a code page the library lacks", Chrs(nullptr, 999), "x", "CP437"},
      {"unknown", Chrs("KLINGON"), utf8_subject, "CP437"},
      {"no kludge, UTF-8 fields", Chrs(nullptr), utf8_subject, "UTF-8"},
      {"no kludge, 8-bit fields", Chrs(nullptr), cp437_subject, "CP437"},
      {"no kludge, ASCII", Chrs(nullptr), "plain", "CP437"},
  };
  for (const auto& row : table) {
    // A new object for each row keeps one row's choice from reaching the next.
    MessageCharsets charsets(SystemCharsets(), kDefaultCharset);
    EXPECT_EQ(charsets.Choose(row.kludges, {"From", "To", row.subject}),
              row.chosen)
        << row.what;
  }
  MessageCharsets russian(SystemCharsets(), "CP866");
  // These bytes are not valid UTF-8: 0xE2 needs two continuation bytes and 0xE1 is not one. The
  // configured default therefore decides.
  EXPECT_EQ(russian.Choose(Chrs(nullptr), {"\xe2\xa5\xe1\xe2"}), "CP866");
  MessageCharsets unusable(SystemCharsets(), "NO-SUCH-CHARSET");
  // A default that the library cannot supply gives way to CP437.
  EXPECT_EQ(unusable.Choose(Chrs(nullptr), {"x"}), "CP437");
}

TEST(CharsetTest, DecodesThroughTheLibraryWithReplacements) {
  MessageCharsets charsets(SystemCharsets(), kDefaultCharset);
  const struct {
    const char* name;
    std::string bytes;
    std::u32string chars;
  } table[] = {
      {"CP866", "\x92\xa5\xe1\xe2", U"Тест"},
      {"CP1251", "\xd2\xe5\xf1\xf2", U"Тест"},
      {"KOI8-R", "\xf4\xc5\xd3\xd4", U"Тест"},
      {"ISO-8859-1",
       "Gr\xfc\xdf"
       "e",
       U"Grüße"},
      {"CP437",
       "Gr\x81\xe1"
       "e",
       U"Grüße"},
      {"UTF-8", "\xd0\xa2\xff", U"Т\uFFFD"},
      {"CP1252",
       "a\x81"
       "b",
       U"a\uFFFDb"},  // 0x81 is not in CP1252
  };
  for (const auto& row : table) {
    std::u32string out;
    // The assertion stops the test before Decode is given a name that Choose did not return.
    ASSERT_EQ(charsets.Choose(Chrs(row.name), {}), row.name);
    charsets.Decode(row.name, row.bytes, out);
    EXPECT_EQ(out, row.chars) << row.name;
  }
}

}  // namespace
}  // namespace msgscan
