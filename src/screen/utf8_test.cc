/*
 * Checks the decoder, the multibyte test and the encoder against bytes spelled out by hand; the
 * malformed inputs pin down where decoding resumes after a bad byte.
 */
#include "screen/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan {
namespace {

TEST(Utf8Test, DecodesStrictlyWithOneReplacementPerBadByte) {
  // The literals break before "e" because a hex escape takes in every hex digit after it. F4 90 80
  // 80 adds up to 0x110000, so only F4 is dropped; the three continuation bytes then fail one by
  // one, giving four replacements.
  const struct {
    std::string bytes;
    std::u32string chars;
  } table[] = {
      {"abc", U"abc"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       U"Grüße"},
      {"\xe6\x97\xa5\xf0\x9f\x98\x80", U"日😀"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong "/"
      {"\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD"},            // overlong, 3 bytes
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xe2\x82", U"a\uFFFD\uFFFD"},  // cut in the middle of "€"
      {"\x80z", U"\uFFFDz"},            // a lone continuation byte
      {"\xc3(", U"\uFFFD("},
  };
  for (const auto& row : table) {
    std::u32string out;
    DecodeUtf8(row.bytes, out);
    EXPECT_EQ(out, row.chars) << ::testing::PrintToString(row.bytes);
  }
}

TEST(Utf8Test, MultibyteMeansValidAndBeyondAscii) {
  EXPECT_TRUE(
      IsMultibyteUtf8("Gr\xc3\xbc\xc3\x9f"
                      "e"));
  EXPECT_FALSE(IsMultibyteUtf8("plain"));
  EXPECT_FALSE(IsMultibyteUtf8(""));
  EXPECT_FALSE(
      IsMultibyteUtf8("Gr\x81\xe1"
                      "e"));  // code page 437
  // The valid first character does not save the text: the surrogate after it makes the whole
  // invalid.
  EXPECT_FALSE(IsMultibyteUtf8("\xc3\xbc\xed\xa0\x80"));
}

TEST(Utf8Test, EncodesEveryLength) {
  std::string out;
  for (char32_t c : {U'a', U'ü', U'€', U'😀'}) AppendUtf8(c, out);
  EXPECT_EQ(out, "a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace msgscan
