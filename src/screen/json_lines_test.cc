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

TEST(JsonLinesTest, EveryLineParsesAndSaysTheRecord) {
  const std::string hostile = std::string("a\"b\\c\x01\x1b[2J\r\n\x7f", 13);
  const CharsetKludges none;
  const CharsetKludges cp866 = testing::Chrs("CP866", 2);
  const CharsetKludges utf8 = testing::Chrs("UTF-8", 4);
  AddressKludges intl;
  intl.intl = "1:261/38 2:5020/1";
  intl.fmpt = "7";
  intl.topt = "3";
  intl.msgid = "2:5020/1.7 \"1234\"\x02";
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
        {"orig", "2:250/1"},
        {"dest", "2:250/2"},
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
        {"orig", "2:5020/1.7"},
        {"dest", "1:261/38.3"},
        {"msgid", "2:5020/1.7 \"1234\"\x02"},
        {"attributes",
         {"private", "crash", "received", "sent", "file attached", "in transit",
          "orphan", "kill/sent", "local", "hold", "file request",
          "return receipt request", "is return receipt", "audit request",
          "file update request"}},
        {"charset", "CP866"}}},
      {"SEAdog's date, a year of the 2070s, invalid UTF-8",
       Columns("\xff\xfe", "To", "Mon  1 Jan 79 02:34", "S"),
       Numbers(2, 250, 1, 2, 250, 2, 0x0101, 5, 0),
       utf8,
       no_addresses,
       {{"from", "\ufffd\ufffd"},
        {"date_iso", "2079-01-01T02:34:00"},
        {"orig", "2:250/1.5"},
        {"attributes", {"private", "local"}},
        {"charset", "UTF-8"}}},
      {"a date that does not parse, a short header",
       Columns("A", "B", "32 Foo 99  25:00:00", "C"),
       std::string("\x01", 1),
       none,
       no_addresses,
       {{"date_iso", nullptr},
        {"orig", "0:0/0"},
        {"attributes", json::array()}}},
  };
  testing::FakeConsole console;
  JsonLines lines(console, SystemCharsets(), kDefaultCharset);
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
      const std::string line = lines.Line(facts);
      ASSERT_FALSE(line.empty());
      EXPECT_EQ(line.back(), '\n');
      EXPECT_EQ(line.find('\n'), line.size() - 1) << row.what;
      json parsed = json::parse(line);  // throws on anything but JSON
      EXPECT_EQ(parsed["area"], "RU.TEST");
      EXPECT_EQ(parsed["folder"], "/srv/fido/ru.test");
      EXPECT_EQ(parsed["file"], "1.msg");
      EXPECT_EQ(parsed["personal"], personal);
      EXPECT_TRUE(parsed["new"].is_null());
      for (const auto& [key, value] : row.expect.items()) {
        EXPECT_EQ(parsed[key], value)
            << row.what << ": " << key << " in " << line;
      }
    }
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
