#include "base/message_builder.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "text/layout.h"

namespace msgscan {
namespace {

using namespace std::string_view_literals;

// The text `b` sends, given whole.
std::string Sent(const MessageBuilder& b) {
  testing::TextCollector text;
  b.Send(text, nullptr);
  return text.bytes;
}

TEST(MessageBuilderTest, FieldsNumbersAndText) {
  MessageBuilder b;
  b.Begin(7);
  b.SetFrom(std::string(40, 'f'));  // longer than its slot
  b.SetFrom("second");              // the first counts
  b.SetTo(std::string("Sysop\0hidden", 12));
  b.SetSubject("Hi");
  b.SetDate("25 Dec 26  10:00:00");
  b.SetAddresses(Address{2, 5020, 1042, 33}, Address{2, 451, 11, 0});
  b.SetAttribute(0x0101);
  b.AddKludge("MSGID: 2:5020/1042.33 abc");
  b.AddText("Line one\rno end");
  b.AddTrailer("SEEN-BY: ", "5020/1");
  b.End();

  Message m;
  b.Fill(m);
  EXPECT_EQ(m.number, 7u);
  EXPECT_EQ(m.from, std::string(36, 'f'));
  EXPECT_EQ(m.to, "Sysop");
  EXPECT_EQ(m.subject, "Hi");
  EXPECT_EQ(m.date, "25 Dec 26  10:00:00");
  EXPECT_EQ(m.fields, 4);
  auto word = [&](HeaderNumber n) {
    return Word16(m.numbers, NumberOffset(n));
  };
  EXPECT_EQ(word(kOrigNet), 5020);
  EXPECT_EQ(word(kOrigNode), 1042);
  EXPECT_EQ(word(kDestNet), 451);
  EXPECT_EQ(word(kDestNode), 11);
  EXPECT_EQ(word(kOrigZone), 0);  // zones go in INTL, never in the numbers
  EXPECT_EQ(word(kAttribute), 0x0101);
  EXPECT_EQ(Sent(b),
            "\x01MSGID: 2:5020/1042.33 abc\r"
            "\x01INTL 2:451/11 2:5020/1042\r"
            "\x01"
            "FMPT 33\r"
            "Line one\rno end\r"
            "SEEN-BY: 5020/1\r"sv);
}

TEST(MessageBuilderTest, KludgesThatNameAddressesAreNotRepeated) {
  MessageBuilder b;
  b.Begin(1);
  b.SetAddresses(Address{2, 1, 2, 3}, Address{2, 4, 5, 0});
  b.AddKludge("INTL 2:4/5 2:1/2");
  b.AddText("x\r");
  b.End();
  EXPECT_EQ(Sent(b), "\x01INTL 2:4/5 2:1/2\rx\r"sv);
}

// A text is read up to its first zero byte, as a stored message's is.
TEST(MessageBuilderTest, TextEndsAtItsZeroByte) {
  MessageBuilder b;
  b.Begin(1);
  b.AddText(std::string("kept\0gone", 9));
  b.End();
  EXPECT_EQ(Sent(b), "kept"sv);
}

// A text given later is read in pieces, and reads as one given whole: the
// lines after it get a line end where it lacked one, and a zero byte ends
// it wherever it lies.
TEST(MessageBuilderTest, ATextGivenLaterReadsAsOneGivenWhole) {
  for (std::string body : {std::string("no end"), std::string("ends\r"),
                           std::string(70000, 'x') + "\r",
                           std::string("cut\0here", 8), std::string()}) {
    MessageBuilder whole, later;
    for (MessageBuilder* b : {&whole, &later}) {
      b->Begin(1);
      b->AddKludge("MSGID: 1:2/3 4");
      if (b == &whole) {
        b->AddText(body);
      } else {
        b->AddTextLater(body.size());
      }
      b->AddTrailer("SEEN-BY: ", "2/3");
      b->End();
    }
    testing::TextCollector from_whole, from_later;
    whole.Send(from_whole, nullptr);
    size_t pieces = 0;
    later.Send(from_later, [&](uint64_t at, size_t n) {
      ++pieces;
      return std::string_view(body).substr(at, n);
    });
    EXPECT_EQ(from_later.bytes, from_whole.bytes) << body.size();
    EXPECT_LE(pieces, 2u);
  }
}

TEST(MessageBuilderTest, Dates) {
  EXPECT_EQ(StoredDate(CivilFromSeconds(0)), "01 Jan 70  00:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(1798200000)), "25 Dec 26  12:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(951782400)), "29 Feb 00  00:00:00");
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
