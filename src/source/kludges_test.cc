#include "source/kludges.h"

#include <gtest/gtest.h>

#include <string>

#include "source/text_pass.h"

namespace msgscan {
namespace {

// Reads `text` through the text pass, whole (`piece` 0) or in pieces of
// `piece` bytes.
void Read(KludgeReader& reader, std::string_view text, size_t piece) {
  TextPass pass;
  pass.Begin(TextReaders{.kludges = &reader});
  if (piece == 0) {
    pass.Take(text);
  } else {
    for (size_t at = 0; at < text.size(); at += piece) {
      pass.Take(text.substr(at, piece));
    }
  }
  pass.End();
}

// What a text says, fed whole and then in pieces of every size.
void ExpectFound(const std::string& text, const char* identifier,
                 int32_t codepage) {
  for (size_t piece = 0; piece <= 7; ++piece) {
    KludgeReader reader;
    reader.Begin();
    Read(reader, text, piece);
    const CharsetKludges& found = reader.found();
    EXPECT_EQ(found.has_identifier, identifier != nullptr)
        << ::testing::PrintToString(text) << " by " << piece;
    if (identifier) {
      EXPECT_EQ(found.identifier, identifier) << piece;
    }
    EXPECT_EQ(found.codepage, codepage)
        << ::testing::PrintToString(text) << " by " << piece;
  }
}

TEST(KludgeReaderTest, FindsTheCharsetKludges) {
  const struct {
    std::string text;
    const char* identifier;
    int32_t codepage;
  } table[] = {
      {"\x01"
       "CHRS: CP866 2\rHello\r",
       "CP866", -1},
      {"AREA:X\r\x01"
       "chrs:KOI8-R 2\r",
       "KOI8-R", -1},
      {"\x01"
       "CHARSET: LATIN-1\r",
       "LATIN-1", -1},
      {"\x01"
       "CODEPAGE: 866\r",
       nullptr, 866},
      {"\x01"
       "CHRS: IBMPC 2\r\x01"
       "CODEPAGE: 437\r",
       "IBMPC", 437},
      // The last of each kind counts.
      {"\x01"
       "CHRS: CP866 2\r\x01"
       "CHRS: UTF-8 4\r",
       "UTF-8", -1},
      // A line feed at a line start is skipped.
      {"Hi\r\n\x01"
       "CHRS: CP1251 2\r",
       "CP1251", -1},
      {"Hi\r\n\n\x01"
       "CHRS: CP1251 2\r",
       "CP1251", -1},
      // Not at a line start, not a kludge.
      {"Hi \x01"
       "CHRS: CP1251 2\r",
       nullptr, -1},
      {"Hi\n\x01"
       "CHRS: CP1251 2\r",
       nullptr, -1},
      // A text that ends inside the kludge line.
      {"\x01"
       "CHRS: CP866",
       "CP866", -1},
      // Malformed: an empty identifier counts as one; a bad number does not.
      {"\x01"
       "CHRS:\r",
       "", -1},
      {"\x01"
       "CODEPAGE: x\r",
       nullptr, -1},
      {"\x01"
       "CODEPAGE: 9999999\r",
       nullptr, -1},
      {"\x01MSGID: 2:250/1 1234\r\x01PID: x\r", nullptr, -1},
      {"", nullptr, -1},
  };
  for (const auto& row : table) {
    ExpectFound(row.text, row.identifier, row.codepage);
  }
}

TEST(KludgeReaderTest, KeepsOnlyTheStartOfALongLine) {
  std::string text =
      "\x01"
      "CHRS: " +
      std::string(100000, 'A') + " 2\r" + std::string(100000, 'x') +
      "\r\x01"
      "CODEPAGE: 850\r";
  ExpectFound(text, std::string(kKludgeKeep - 6, 'A').c_str(), 850);
}

// What tells echomail and where it is from (its AREA line, SEEN-BY lines,
// the last Origin line), TZUTC, and the sample a guess reads: the same fed
// whole and in pieces of every size.
TEST(KludgeReaderTest, EchomailOriginZoneAndSample) {
  const struct {
    const char* what;
    std::string text;
    bool echomail;
    const char* origin;
    const char* tzutc;
    const char* sample;
  } table[] = {
      {"netmail", "\x01INTL 2:5020/1 2:5020/2\r\x01TZUTC: 0300\rHello\r", false,
       "", "0300", "Hello\r"},
      {"an Origin line, the last one counts",
       "Hi\r * Origin: quoted (1:1/1)\r * Origin: My BBS (2:5020/1042.33)\r"
       "SEEN-BY: 5020/1\r\x01PATH: 5020/1\r",
       true, "2:5020/1042.33", "",
       "Hi\r * Origin: quoted (1:1/1)\r * Origin: My BBS (2:5020/1042.33)\r"
       "SEEN-BY: 5020/1\r"},
      {"SEEN-BY alone", "Text\r\nSEEN-BY: 250/1\r", true, "", "",
       "Text\r\nSEEN-BY: 250/1\r"},
      {"an AREA line first", "AREA:RU.TEST\rText\r", true, "", "",
       "AREA:RU.TEST\rText\r"},
      {"AREA: elsewhere is text", "Text\rAREA:RU.TEST\r", false, "", "",
       "Text\rAREA:RU.TEST\r"},
      {"a named charset takes no sample",
       "\x01"
       "CHRS: CP866 2\r\x8f\xe0\xa8\xa2\xa5\xe2\r",
       false, "", "", ""},
  };
  for (const auto& row : table) {
    for (size_t piece = 0; piece <= 7; ++piece) {
      KludgeReader reader;
      reader.Begin(false, true);
      Read(reader, row.text, piece);
      const std::string where =
          std::string(row.what) + " by " + std::to_string(piece);
      EXPECT_EQ(reader.addresses().echomail, row.echomail) << where;
      EXPECT_EQ(reader.addresses().origin, row.origin) << where;
      EXPECT_EQ(reader.addresses().tzutc, row.tzutc) << where;
      EXPECT_EQ(reader.found().sample, row.sample) << where;
    }
  }
}

TEST(KludgeReaderTest, EachTextStartsAfresh) {
  KludgeReader reader;
  reader.Begin();
  Read(reader,
       "\x01"
       "CHRS: CP866 2\r\x01"
       "CODEPAGE: 866\r",
       0);
  reader.Begin();
  Read(reader, "plain\r", 0);
  EXPECT_FALSE(reader.found().has_identifier);
  EXPECT_EQ(reader.found().codepage, -1);
}

}  // namespace
}  // namespace msgscan
