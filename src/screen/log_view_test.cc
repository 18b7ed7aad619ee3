#include "screen/log_view.h"

#include <gtest/gtest.h>

#include <string>

#include "scan/log_lines.h"

namespace msgscan {
namespace {

// A record line as the log holds it: each field fitted to its column's
// bytes.
std::string LogLine(const std::string& from, const std::string& to,
                    const std::string& date, const std::string& subject) {
  return std::string(FitColumn(Text(from), kSenderWidth).view()) +
         std::string(FitColumn(Text(to), kAddresseeWidth).view()) +
         std::string(FitColumn(Text(date), kDateWidth).view()) +
         std::string(FitColumn(Text(subject), kSubjectWidth).view());
}

std::string Shown(const std::string& line, bool utf8 = true,
                  const std::string& default_charset = kDefaultCharset) {
  LogView view(utf8, SystemCharsets(), default_charset);
  std::string out;
  view.Show(line, out);
  return out;
}

const std::string kDate = "22 Dec 26  10:00:00";

TEST(LogViewTest, EachRecordLineInItsOwnCharacterSet) {
  // "Иван Петров" and "Re: тест" in CP866, as a kludge had them.
  const std::string cp866 = LogLine("\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2",
                                    "All", kDate, "Re: \xe2\xa5\xe1\xe2");
  const std::string utf8 = LogLine("Jürgen Müller", "All", kDate, "Grüße");
  const struct {
    const char* what;
    std::string line;
    bool utf8;
    std::string charset;
    std::string shown;
  } table[] = {
      {"CP866 with its setting", cp866, true, "CP866",
       "Иван Петров       All               22 Dec 26  10:00:00 Re: тест     "
       "          "},
      {"CP866 read as CP437, as the setting says", cp866, true, kDefaultCharset,
       "êóá¡ ÅÑΓα«ó       All               22 Dec 26  10:00:00 Re: ΓÑßΓ     "
       "          "},
      {"CP866 without a setting: guessed from its own bytes", cp866, true, "",
       "Иван Петров       All               22 Dec 26  10:00:00 Re: тест     "
       "          "},
      {"KOI8-R without a setting",
       LogLine("\xe9\xd7\xc1\xce", "All", kDate, "\xd4\xc5\xd3\xd4"), true, "",
       "Иван              All               22 Dec 26  10:00:00 тест         "
       "          "},
      {"UTF-8, whatever the setting", utf8, true, "CP866",
       "Jürgen Müller     All               22 Dec 26  10:00:00 Grüße        "
       "          "},
      {"outside a UTF-8 locale", utf8, false, kDefaultCharset,
       "J?rgen M?ller     All               22 Dec 26  10:00:00 Gr??e        "
       "          "},
      {"control bytes as glyphs", LogLine("a\x07\x1b[2J", "All", kDate, "s"),
       true, kDefaultCharset,
       "a•←[2J            All               22 Dec 26  10:00:00 s            "
       "          "},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Shown(row.line, row.utf8, row.charset), row.shown) << row.what;
  }
}

// The log cut a UTF-8 field in the middle of a character: the line is still
// UTF-8, the cut character is dropped, and the column keeps its width.
TEST(LogViewTest, CharacterCutByTheStarIsDropped) {
  // 17 bytes of "Иваааааааа" are eight characters and the first byte of the
  // ninth; 22 bytes of the subject are seven characters and one byte.
  const std::string line =
      LogLine("Иваааааааа", "All", kDate, "日本語の件名ですね。長い");
  ASSERT_EQ(line.size(), 79u);
  EXPECT_EQ(Shown(line),
            "Иваааааа*         All               22 Dec 26  10:00:00 "
            "日本語の件名で*        ");
  EXPECT_EQ(Shown(line).find("\uFFFD"), std::string::npos);
}

TEST(LogViewTest, OtherLinesAsAWhole) {
  const std::string header =
      std::string(kTitle) + "12-22-26 16:45";  // 78 bytes
  EXPECT_EQ(Shown(header), header);
  EXPECT_EQ(Shown("torn \xd0\x98\xd0\xb2"), "torn Ив");
  EXPECT_EQ(Shown("torn \x88\xa2", true, "CP866"), "torn Ив");
  EXPECT_EQ(Shown(""), "");
}

}  // namespace
}  // namespace msgscan
