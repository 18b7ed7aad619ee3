/*
 * Checks the JSON lines of reported messages by parsing them back with nlohmann::json and
 * comparing values, so the spacing and escapes a line happens to use do not matter. The record
 * tests fill a RecordFacts, have JsonLines::Line build its line and look at the parsed object; one
 * test calls AppendJsonString directly. RecordFacts holds views and a span, so the columns and
 * strings behind it must live until the line is built. Where one JsonLines serves several records,
 * the place it keeps from the record before is under test too.
 */
#include "screen/json_lines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using nlohmann::json;

// The columns of these fields, which must outlive them.
std::vector<RecordColumn> Columns(std::string_view from, std::string_view to,
                                  std::string_view date,
                                  std::string_view subject) {
  // The order is the one AppendLine reads by index: 0 sender, 1 addressee, 2 date, 3 subject. The
  // fitted text stays empty because the JSON line takes only the field's own bytes.
  return {RecordColumn{from, "", 18}, RecordColumn{to, "", 18},
          RecordColumn{date, "", 20}, RecordColumn{subject, "", 23}};
}

// The JSON line of `facts`, parsed back (which throws on anything but one
// line of JSON).
json Parse(JsonLines& lines, const RecordFacts& facts) {
  // The first line feed must be the last byte, so one let through raw from a field fails here. The
  // check for an empty line is needed beside it: with size 0, size() - 1 wraps to npos, which is
  // also what find returns, and the comparison would pass.
  const std::string line = lines.Line(facts);
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  return json::parse(line);
}

TEST(JsonLinesTest, EveryLineParsesAndSaysTheRecord) {
  // The 13 bytes include a quote, a backslash, control bytes, a line end and DEL. The CP437 row
  // expects the controls and DEL back as glyphs, such as U+263A for byte 1, which leaves the quote
  // and the backslash to be escaped.
  const std::string hostile = std::string("a\"b\\c\x01\x1b[2J\r\n\x7f", 13);
  const char* const none = "CP437";
  const char* const cp866 = "CP866";
  const char* const utf8 = "UTF-8";
  using Time = std::optional<CivilTime>;
  using Place = std::optional<Address>;
  const struct {
    const char* what;
    std::vector<RecordColumn> columns;
    Time written;
    // In minutes: -300 gives "-05:00" in date_iso. Zero is a known offset and gives "+00:00",
    // while none leaves the time without an offset and tz_offset_minutes null.
    std::optional<int> offset;
    // An address without a zone is written without "zone:", and a point of 0 is left out: "250/1"
    // against "2:250/1.7".
    Place orig, dest;
    const char* msgid;
    // Bit n selects entry n of the attribute names. 0x0101 sets bits 0 and 8, "private" and
    // "local"; 0xFFFF sets all 16 but gives 15 names, since bit 10 has none and is skipped.
    uint16_t flags;
    const char* charset;  // chosen for it
    json expect;          // the fields that the line must hold, as they must be
  } table[] = {
      {"hostile bytes in every field",
       Columns(hostile, hostile, hostile, hostile),
       {},
       {},
       Address{{}, 250, 1},
       Address{{}, 250, 2},
       "",
       0,
       none,
       {{"from", "a\"b\\c\u263a\u2190[2J\u266a\u25d9\u2302"},
        {"date_iso", nullptr},
        {"orig", "250/1"},
        {"dest", "250/2"},
        {"msgid", nullptr},
        {"charset", "CP437"}}},
      {"a CP866 message, the FidoNet date, every flag",
       Columns("\x88\xa2\xa0\xad", "All", "01 Jan 86  02:34:56",
               "\xe2\xa5\xe1\xe2"),
       CivilTime{1986, 1, 1, 2, 34, 56},
       {},
       Address{2, 250, 1, 7},
       Address{1, 250, 2, 3},
       "2:250/1.7 \"1234\"\x02",
       0xFFFF,
       cp866,
       {{"from", "Иван"},
        {"subject", "тест"},
        {"date", "01 Jan 86  02:34:56"},
        {"date_iso", "1986-01-01T02:34:56"},
        {"tz_offset_minutes", nullptr},
        {"orig", "2:250/1.7"},
        {"dest", "1:250/2.3"},
        {"msgid", "2:250/1.7 \"1234\"\x02"},
        {"attributes",
         {"private", "crash", "received", "sent", "file attached", "in transit",
          "orphan", "kill/sent", "local", "hold", "file request",
          "return receipt request", "is return receipt", "audit request",
          "file update request"}},
        {"charset", "CP866"}}},
      {"dates of any century, invalid UTF-8",
       Columns("\xff\xfe", "To", "06 Jun 30  12:00:00", "S"),
       CivilTime{2030, 6, 6, 12, 0, 0},
       -300,
       Address{{}, 250, 1},
       {},
       "",
       0x0101,
       utf8,
       {{"from", "\ufffd\ufffd"},
        {"date_iso", "2030-06-06T12:00:00-05:00"},
        {"tz_offset_minutes", -300},
        {"orig", "250/1"},
        {"attributes", {"private", "local"}},
        {"charset", "UTF-8"}}},
      {"before 1970, no addresses",
       Columns("A", "B", "20 Jul 69  20:17:00", "C"),
       CivilTime{1969, 7, 20, 20, 17, 0},
       0,
       {},
       {},
       "",
       0,
       none,
       {{"date_iso", "1969-07-20T20:17:00+00:00"},
        {"orig", nullptr},
        {"dest", nullptr},
        {"attributes", json::array()}}},
  };
  // Declared before the JsonLines, which keeps a reference to it and flushes through it when
  // destroyed.
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets());
  for (const auto& row : table) {
    for (bool personal : {false, true}) {
      RecordFacts facts;
      facts.area = "RU.TEST";
      facts.folder = "/srv/fido/ru.test";
      facts.file = "1.msg";
      facts.columns = row.columns;
      facts.charset = row.charset;
      facts.written = row.written;
      facts.utc_offset = row.offset;
      facts.orig = row.orig;
      facts.dest = row.dest;
      facts.msgid = row.msgid;
      facts.flags = row.flags;
      facts.personal = personal;
      json parsed = Parse(lines, facts);
      EXPECT_EQ(parsed["area"], "RU.TEST");
      EXPECT_EQ(parsed["folder"], "/srv/fido/ru.test");
      EXPECT_EQ(parsed["file"], "1.msg");
      EXPECT_EQ(parsed["personal"], personal);
      // is_new was not set, and that must read as null, not as false.
      EXPECT_TRUE(parsed["new"].is_null());
      for (const auto& [key, value] : row.expect.items()) {
        EXPECT_EQ(parsed[key], value) << row.what << ": " << key;
      }
    }
  }
}

// Which rule gave a message its character set, as the record loop chose
// it: its kludge, UTF-8, the sysop's setting, a guess from its bytes, or
// the default.
TEST(JsonLinesTest, CharsetRules) {
  // The same CP866 bytes serve the kludge, setting and guess rows, so what differs in the outcome
  // comes from the rule that won.
  const std::string ivan = "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2";
  const std::string sample =
      "\x8f\xe0\xa8\xa2\xa5\xe2 \xa2\xe1\xa5\xac! \x8a\xa0\xaa \xa4\xa5\xab"
      "\xa0?";  // CP866
  const struct {
    const char* what;
    const char* setting;  // "" for none
    std::string from;
    CharsetKludges kludges;
    json charset, rule, shown;
  } table[] = {
      {"a kludge", "", ivan, testing::Chrs("CP866", 2), "CP866", "kludge",
       "Иван Петров"},
      {"UTF-8 beyond ASCII", "", "Jürgen", {}, "UTF-8", "utf8", "Jürgen"},
      {"the setting over a guess",
       "CP437",
       ivan,
       {},
       "CP437",
       "setting",
       "êóá¡ ÅÑΓα«ó"},
      {"a guess from the fields and the text", "", ivan,
       [&] {
         // Only the sample is filled in, so no kludge names a character set and the choice is left
         // to the guess.
         CharsetKludges k;
         k.sample = sample;
         return k;
       }(),
       "CP866", "guess", "Иван Петров"},
      {"ASCII", "", "Ivan", {}, "CP437", "default", "Ivan"},
      {"one byte says too little",
       "",
       "Caf\x82",
       {},
       "CP437",
       "default",
       "Café"},
  };
  testing::FakeConsole console;
  for (const auto& row : table) {
    // This object only decodes in the character set that the facts name; the row's setting acts
    // through the separate MessageCharsets below.
    JsonLines lines(console, SystemCharsets());
    MessageCharsets charsets(SystemCharsets(), row.setting);
    const std::vector<RecordColumn> columns = Columns(row.from, "All", "", "C");
    RecordFacts facts;
    facts.folder = ".";
    facts.columns = columns;
    // Choose comes before from(), which tells the rule behind that choice. It gets the same four
    // fields, in the same order, as the columns.
    facts.charset = charsets.Choose(row.kludges, {row.from, "All", "", "C"});
    facts.charset_from = charsets.from();
    json parsed = Parse(lines, facts);
    EXPECT_EQ(parsed["charset"], row.charset) << row.what;
    EXPECT_EQ(parsed["charset_from"], row.rule) << row.what;
    EXPECT_EQ(parsed["from"], row.shown) << row.what;
  }
}

TEST(JsonLinesTest, NoAreaAndNoFile) {
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets());
  const std::vector<RecordColumn> columns = Columns("A", "B", "", "C");
  RecordFacts facts;
  facts.folder = ".";
  facts.columns = columns;
  json parsed = json::parse(lines.Line(facts));
  // An empty area keeps its key with a null value, whereas an unset file leaves the key out
  // altogether.
  EXPECT_TRUE(parsed["area"].is_null());
  EXPECT_FALSE(parsed.contains("file"));
}

// Each byte a string escapes is escaped wherever it stands, eight bytes at
// a time or not; all else, UTF-8 included, goes as it is.
TEST(JsonLinesTest, EscapesAtEveryPlace) {
  // Twenty letters plus one or two special bytes make two whole eight-byte words and a tail, so
  // the special byte falls in each of them in turn. At position 7 the two bytes of "é" straddle
  // the first two words.
  const std::string base = "abcdefghijklmnopqrst";
  for (const std::string& special :
       {std::string(1, '\0'), std::string("\x1f"), std::string("\""),
        std::string("\\"), std::string("\x7f"), std::string("\xc3\xa9")}) {
    for (size_t at = 0; at <= base.size(); ++at) {
      const std::string text = base.substr(0, at) + special + base.substr(at);
      std::string out;
      AppendJsonString(out, text);
      EXPECT_EQ(json::parse(out).get<std::string>(), text) << out;
      // JSON allows a raw DEL inside a string, so parsing alone would not show that it was left
      // unescaped.
      EXPECT_EQ(out.find('\x7f'), std::string::npos) << out;
      EXPECT_EQ(out.find('\x1f'), std::string::npos) << out;
    }
  }
}

// The place of each record is its own, whatever the one before it was.
TEST(JsonLinesTest, ThePlaceFollowsEachRecord) {
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets());
  const std::vector<RecordColumn> columns = Columns("A", "B", "", "C");
  struct Row {
    std::string_view area, folder;
    std::optional<std::string_view> file;
    std::string_view entry;
  };
  // Neighbouring rows differ in as little as one part of the place: the entry, then the file,
  // later the area, then the folder. A part missing from the comparison in AppendPlace would
  // repeat the JSON of the row before.
  const Row rows[] = {{"", "in", "in/a.su0", "1.pkt"},
                      {"", "in", "in/a.su0", "2.pkt"},
                      {"", "in", "in/b.su0", "2.pkt"},
                      {"", "in", std::nullopt, ""},
                      {"RU.TEST", "in", std::nullopt, ""},
                      {"RU.TEST", "out", std::nullopt, ""}};
  for (const Row& row : rows) {
    RecordFacts facts;
    facts.area = row.area;
    facts.folder = row.folder;
    facts.file = row.file;
    facts.entry = row.entry;
    facts.columns = columns;
    const json parsed = Parse(lines, facts);
    EXPECT_EQ(parsed["area"].is_null(), row.area.empty());
    EXPECT_EQ(parsed["folder"], row.folder);
    EXPECT_EQ(parsed.contains("file"), row.file.has_value());
    // On a const json, [] may only name a key that exists, so the file is read only for rows that
    // have one.
    if (row.file) {
      EXPECT_EQ(parsed["file"], *row.file);
    }
    // A record without an entry has no such key; value() then gives the empty string, which
    // matches the row.
    EXPECT_EQ(parsed.value("entry", ""), row.entry);
  }
}

}  // namespace
}  // namespace msgscan
