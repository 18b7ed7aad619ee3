/*
 * Builds whole records through the public calls and compares header slots and body byte for byte,
 * then checks the date conversions through the text they print as. The numeric fields are read
 * back with Word16, which undoes the byte order the record stores them in.
 */
#include "base/stored_record.h"

#include <gtest/gtest.h>

#include "text/layout.h"

namespace msgscan {
namespace {

using namespace std::string_view_literals;

TEST(StoredRecordTest, HeaderSlotsNumbersAndText) {
  StoredRecord r;
  r.Begin(7);
  r.SetFrom(std::string(40, 'f'));  // longer than its slot
  r.SetTo("Sysop");
  r.SetSubject("Hi");
  r.SetDate("25 Dec 26  10:00:00");
  // Only the sender has a point, so the body below has FMPT 33 and no TOPT.
  r.SetAddresses(Address{2, 5020, 1042, 33}, Address{2, 451, 11, 0});
  r.SetAttribute(0x0101);
  r.AddKludge("MSGID: 2:5020/1042.33 abc");
  r.AddText("Line one\rno end");
  r.AddTrailer("SEEN-BY: ", "5020/1");
  r.End();

  const std::string_view b = r.bytes();
  EXPECT_EQ(r.number(), 7u);
  EXPECT_EQ(b.substr(kSenderAt, kSenderSlot), std::string(36, 'f'));
  EXPECT_EQ(b.substr(kAddresseeAt, 6), std::string_view("Sysop\0", 6));
  EXPECT_EQ(b.substr(kDateAt, kDateSlot),
            std::string_view("25 Dec 26  10:00:00\0", 20));
  auto word = [&](HeaderNumber n) {
    return Word16(b, kNumericFieldsAt + NumberOffset(n));
  };
  EXPECT_EQ(word(kOrigNet), 5020);
  EXPECT_EQ(word(kOrigNode), 1042);
  EXPECT_EQ(word(kDestNet), 451);
  EXPECT_EQ(word(kDestNode), 11);
  EXPECT_EQ(word(kOrigZone), 0);  // zones go in INTL, never in the header
  EXPECT_EQ(word(kAttribute), 0x0101);
  // MSGID comes before INTL although it was added after SetAddresses, since the address kludges
  // wait for the text. FMPT stands in a literal of its own because F is a hex digit and would join
  // the escape before it.
  EXPECT_EQ(b.substr(kHeaderSize),
            "\x01MSGID: 2:5020/1042.33 abc\r"
            "\x01INTL 2:451/11 2:5020/1042\r"
            "\x01"
            "FMPT 33\r"
            "Line one\rno end\r"
            "SEEN-BY: 5020/1\r\0"sv);
}

TEST(StoredRecordTest, KludgesThatNameAddressesAreNotRepeated) {
  StoredRecord r;
  r.Begin(1);
  // Point 3 would call for an FMPT line; the INTL kludge given by hand holds that back too, not
  // just a second INTL.
  r.SetAddresses(Address{2, 1, 2, 3}, Address{2, 4, 5, 0});
  r.AddKludge("INTL 2:4/5 2:1/2");
  r.AddText("x\r");
  r.End();
  EXPECT_EQ(r.bytes().substr(kHeaderSize), "\x01INTL 2:4/5 2:1/2\rx\r\0"sv);
}

TEST(StoredRecordTest, Dates) {
  EXPECT_EQ(StoredDate(CivilFromSeconds(0)), "01 Jan 70  00:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(1798200000)), "25 Dec 26  12:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(951782400)), "29 Feb 00  00:00:00");
  // The largest 32-bit count falls in 2106, printed as 06.
  EXPECT_EQ(StoredDate(CivilFromSeconds(4294967295)), "07 Feb 06  06:28:15");
  // 25 Dec 2026 14:40:30: the seconds are counted in twos.
  const uint16_t date = (46 << 9) | (12 << 5) | 25;
  const uint16_t time = (14 << 11) | (40 << 5) | 15;
  EXPECT_EQ(StoredDate(*CivilFromDos(date, time)), "25 Dec 26  14:40:30");
  EXPECT_FALSE(CivilFromDos(0, 0));                          // month 0
  EXPECT_FALSE(CivilFromDos((46 << 9) | (13 << 5) | 1, 0));  // month 13
  EXPECT_FALSE(CivilFromDos(date, 24 << 11));                // hour 24
}

}  // namespace
}  // namespace msgscan
