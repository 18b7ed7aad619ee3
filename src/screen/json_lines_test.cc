#include "screen/json_lines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using nlohmann::json;

// The numeric header fields with `zones`, nets, nodes and points of the
// origin and the destination, and the attribute word.
std::string Numbers(int orig_zone, int orig_net, int orig_node, int dest_zone,
                    int dest_net, int dest_node, uint16_t attribute,
                    int orig_point = 0, int dest_point = 0) {
  const uint16_t values[13] = {0,
                               static_cast<uint16_t>(dest_node),
                               static_cast<uint16_t>(orig_node),
                               0,
                               static_cast<uint16_t>(orig_net),
                               static_cast<uint16_t>(dest_net),
                               static_cast<uint16_t>(dest_zone),
                               static_cast<uint16_t>(orig_zone),
                               static_cast<uint16_t>(dest_point),
                               static_cast<uint16_t>(orig_point),
                               0,
                               attribute,
                               0};
  std::string bytes;
  for (uint16_t v : values) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  return bytes;
}

std::vector<RecordColumn> Columns(const std::string& from,
                                  const std::string& to,
                                  const std::string& date,
                                  const std::string& subject) {
  return {RecordColumn{from, "", 18}, RecordColumn{to, "", 18},
          RecordColumn{date, "", 20}, RecordColumn{subject, "", 23}};
}

// The JSON line of `facts`, parsed back (which throws on anything but one
// line of JSON).
json Parse(JsonLines& lines, const RecordFacts& facts) {
  const std::string line = lines.Line(facts);
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  return json::parse(line);
}

const CivilTime kToday{2026, 12, 25, 9, 0, 0};

TEST(JsonLinesTest, EveryLineParsesAndSaysTheRecord) {
  const std::string hostile = std::string("a\"b\\c\x01\x1b[2J\r\n\x7f", 13);
  const CharsetKludges none;
  const CharsetKludges cp866 = testing::Chrs("CP866", 2);
  const CharsetKludges utf8 = testing::Chrs("UTF-8", 4);
  AddressKludges intl;
  intl.intl = "1:250/2 2:250/1";
  intl.fmpt = "7";
  intl.topt = "3";
  intl.msgid = "2:250/1.7 \"1234\"\x02";
  const AddressKludges no_addresses;
  const struct {
    const char* what;
    std::vector<RecordColumn> columns;
    std::string numbers;
    const CharsetKludges& charset;
    const AddressKludges& addresses;
    json expect;  // the fields that the line must hold, as they must be
  } table[] = {
      {"hostile bytes in every field",
       Columns(hostile, hostile, hostile, hostile),
       Numbers(2, 250, 1, 2, 250, 2, 0),
       none,
       no_addresses,
       {{"from", "a\"b\\c\u263a\u2190[2J\u266a\u25d9\u2302"},
        {"date_iso", nullptr},
        {"orig", "250/1"},
        {"dest", "250/2"},
        {"msgid", nullptr},
        {"charset", "CP437"}}},
      {"a CP866 message, the FidoNet date, every flag",
       Columns("\x88\xa2\xa0\xad", "All", "01 Jan 86  02:34:56",
               "\xe2\xa5\xe1\xe2"),
       Numbers(0, 250, 1, 0, 250, 2, 0xFFFF),
       cp866,
       intl,
       {{"from", "Иван"},
        {"subject", "тест"},
        {"date", "01 Jan 86  02:34:56"},
        {"date_iso", "1986-01-01T02:34:56"},
        {"orig", "2:250/1.7"},
        {"dest", "1:250/2.3"},
        {"msgid", "2:250/1.7 \"1234\"\x02"},
        {"attributes",
         {"private", "crash", "received", "sent", "file attached", "in transit",
          "orphan", "kill/sent", "local", "hold", "file request",
          "return receipt request", "is return receipt", "audit request",
          "file update request"}},
        {"charset", "CP866"},
        {"charset_from", "kludge"}}},
      {"SEAdog's date, invalid UTF-8",
       Columns("\xff\xfe", "To", "Mon  1 Jan 79 02:34", "S"),
       Numbers(2, 250, 1, 2, 250, 2, 0x0101, 5, 0),
       utf8,
       no_addresses,
       {{"from", "\ufffd\ufffd"},
        {"date_iso", "1979-01-01T02:34:00"},
        {"orig", "250/1"},
        {"attributes", {"private", "local"}},
        {"charset", "UTF-8"}}},
      {"a date that does not parse, a short header",
       Columns("A", "B", "32 Foo 99  25:00:00", "C"),
       std::string("\x01", 1),
       none,
       no_addresses,
       {{"date_iso", nullptr},
        {"orig", nullptr},
        {"dest", nullptr},
        {"attributes", json::array()}}},
  };
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets(), kDefaultCharset);
  lines.SetToday(kToday);
  for (const auto& row : table) {
    for (bool personal : {false, true}) {
      RecordFacts facts;
      facts.area = "RU.TEST";
      facts.folder = "/srv/fido/ru.test";
      facts.file = "1.msg";
      facts.columns = row.columns;
      facts.numbers = row.numbers;
      facts.charset = &row.charset;
      facts.addresses = &row.addresses;
      facts.personal = personal;
      json parsed = Parse(lines, facts);
      EXPECT_EQ(parsed["area"], "RU.TEST");
      EXPECT_EQ(parsed["folder"], "/srv/fido/ru.test");
      EXPECT_EQ(parsed["file"], "1.msg");
      EXPECT_EQ(parsed["personal"], personal);
      EXPECT_TRUE(parsed["new"].is_null());
      for (const auto& [key, value] : row.expect.items()) {
        EXPECT_EQ(parsed[key], value) << row.what << ": " << key;
      }
    }
  }
}

// Netmail is from and to the header's nets and nodes, with the zones of
// INTL and the points of FMPT and TOPT, never of the header's four words
// after the nets (a tosser's date stamps); echomail is from its Origin
// line's address, else its MSGID's, and to no one address. A message with
// INTL, FMPT or TOPT, or in the node's netmail area, is netmail even with
// an Origin line; a net and a node of 0 are no address.
TEST(JsonLinesTest, Addresses) {
  // The words after the nets as one writer leaves them.
  const std::string stamped =
      Numbers(33659, 5020, 1042, 1988, 5020, 1, 0, 60813, 12000);
  const struct {
    const char* what;
    std::string numbers;
    const char *intl, *fmpt, *topt, *msgid, *origin;
    bool echomail;
    json orig, dest;
    bool netmail_area = false;
  } table[] = {
      {"netmail, date stamps in the unused words", stamped, "", "", "", "", "",
       false, "5020/1042", "5020/1"},
      {"netmail with INTL", stamped, "2:5020/1 2:5020/1042", "", "", "", "",
       false, "2:5020/1042", "2:5020/1"},
      {"netmail with INTL, FMPT and TOPT", stamped, "2:5020/1 2:5020/1042",
       "33", "4", "", "", false, "2:5020/1042.33", "2:5020/1.4"},
      {"netmail with a broken INTL", stamped, "2:5020/1", "", "", "", "", false,
       "5020/1042", "5020/1"},
      {"echomail from its Origin line", Numbers(0, 0, 0, 0, 0, 0, 0), "", "",
       "", "2:5020/9 1a2b3c4d", "2:5020/1042.33@fidonet", true,
       "2:5020/1042.33", nullptr},
      {"echomail with an Origin without a zone", Numbers(0, 0, 0, 0, 0, 0, 0),
       "", "", "", "", "5020/1042", true, "5020/1042", nullptr},
      {"echomail from its MSGID", Numbers(0, 0, 0, 0, 0, 0, 0), "", "", "",
       "2:5020/9.1 1a2b3c4d", "not an address", true, "2:5020/9.1", nullptr},
      {"echomail that says nothing", Numbers(0, 0, 0, 0, 0, 0, 0), "", "", "",
       "", "", true, nullptr, nullptr},
      {"netmail with INTL and TOPT and an Origin line", stamped,
       "2:5020/1 2:5020/1042", "", "4", "", "2:5020/1042", true,
       "2:5020/1042", "2:5020/1.4"},
      {"an Origin line in the node's netmail", stamped, "", "", "", "",
       "2:5020/1042", true, "5020/1042", "5020/1", true},
      {"netmail whose header has no addresses", Numbers(0, 0, 0, 0, 0, 0, 0),
       "", "", "", "", "", false, nullptr, nullptr},
  };
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets(), kDefaultCharset);
  lines.SetToday(kToday);
  const std::vector<RecordColumn> columns = Columns("A", "B", "", "C");
  for (const auto& row : table) {
    AddressKludges addresses;
    addresses.intl = row.intl;
    addresses.fmpt = row.fmpt;
    addresses.topt = row.topt;
    addresses.msgid = row.msgid;
    addresses.origin = row.origin;
    addresses.echomail = row.echomail;
    RecordFacts facts;
    facts.folder = ".";
    facts.columns = columns;
    facts.numbers = row.numbers;
    facts.addresses = &addresses;
    facts.netmail = row.netmail_area;
    json parsed = Parse(lines, facts);
    EXPECT_EQ(parsed["orig"], row.orig) << row.what;
    EXPECT_EQ(parsed["dest"], row.dest) << row.what;
  }
}

// A two-digit year takes the century that puts the date at most a year
// after the run's day; TZUTC gives the offset; what is no date is null.
TEST(JsonLinesTest, Dates) {
  const struct {
    const char* date;
    const char* tzutc;
    json iso;
    json offset;
  } table[] = {
      {"02 Jan 70  03:00:00", "", "1970-01-02T03:00:00", nullptr},
      {"22 Dec 26  14:10:00", "", "2026-12-22T14:10:00", nullptr},
      {"25 Dec 27  00:00:00", "", "2027-12-25T00:00:00", nullptr},
      {"26 Dec 27  00:00:00", "", "1927-12-26T00:00:00", nullptr},
      {"31 Dec 99  23:59:59", "", "1999-12-31T23:59:59", nullptr},
      {"01 Jan 00  00:00:00", "", "2000-01-01T00:00:00", nullptr},
      {"22 Dec 26  14:10:00", "0300", "2026-12-22T14:10:00+03:00", 180},
      {"22 Dec 26  14:10:00", "+0300", "2026-12-22T14:10:00+03:00", 180},
      {"22 Dec 26  14:10:00", "-0500", "2026-12-22T14:10:00-05:00", -300},
      {"22 Dec 26  14:10:00", "-0030", "2026-12-22T14:10:00-00:30", -30},
      {"22 Dec 26  14:10:00", "3", "2026-12-22T14:10:00", nullptr},
      {"22 Dec 26  14:10:00", "+25:00", "2026-12-22T14:10:00", nullptr},
      {"22 Dec 26  14:10:00", "03ab", "2026-12-22T14:10:00", nullptr},
      {"29 Feb 01  00:00:00", "", nullptr, nullptr},
      {"29 Feb 96  00:00:00", "", "1996-02-29T00:00:00", nullptr},
      {"31 Apr 96  00:00:00", "", nullptr, nullptr},
      {"Mon  1 Jan 79 02:34", "", "1979-01-01T02:34:00", nullptr},
      {"yesterday", "0300", nullptr, 180},
  };
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets(), kDefaultCharset);
  lines.SetToday(kToday);
  for (const auto& row : table) {
    AddressKludges addresses;
    addresses.tzutc = row.tzutc;
    const std::vector<RecordColumn> columns = Columns("A", "B", row.date, "C");
    RecordFacts facts;
    facts.folder = ".";
    facts.columns = columns;
    facts.addresses = &addresses;
    json parsed = Parse(lines, facts);
    EXPECT_EQ(parsed["date"], row.date);
    EXPECT_EQ(parsed["date_iso"], row.iso) << row.date << " " << row.tzutc;
    EXPECT_EQ(parsed["tz_offset_minutes"], row.offset)
        << row.date << " " << row.tzutc;
  }
}

// Which rule gave a message its character set: its kludge, UTF-8, the
// sysop's setting, a guess from its bytes, or the default.
TEST(JsonLinesTest, CharsetRules) {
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
    JsonLines lines(console, SystemCharsets(), row.setting);
    const std::vector<RecordColumn> columns = Columns(row.from, "All", "", "C");
    RecordFacts facts;
    facts.folder = ".";
    facts.columns = columns;
    facts.charset = &row.kludges;
    json parsed = Parse(lines, facts);
    EXPECT_EQ(parsed["charset"], row.charset) << row.what;
    EXPECT_EQ(parsed["charset_from"], row.rule) << row.what;
    EXPECT_EQ(parsed["from"], row.shown) << row.what;
  }
}

TEST(JsonLinesTest, NoAreaAndNoFile) {
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets(), kDefaultCharset);
  const std::vector<RecordColumn> columns = Columns("A", "B", "", "C");
  RecordFacts facts;
  facts.folder = ".";
  facts.columns = columns;
  json parsed = json::parse(lines.Line(facts));
  EXPECT_TRUE(parsed["area"].is_null());
  EXPECT_FALSE(parsed.contains("file"));
}

}  // namespace
}  // namespace msgscan
