#include "base/message_builder.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace msgscan {
namespace {

using namespace std::string_view_literals;

// The text `b` sends, given whole as `body`.
std::string Sent(const MessageBuilder& b, std::string_view body = {}) {
  testing::TextCollector text;
  b.Send(text, [&](uint64_t at, size_t n) { return body.substr(at, n); });
  return text.bytes;
}

// A base's message is a record in its own terms: its fields whole, its
// addresses, date and flags as values, its kludges as a list, nothing
// written into a stored message's shape.
TEST(MessageBuilderTest, ARecordInItsOwnTerms) {
  MessageBuilder b;
  b.Begin(7);
  b.SetFrom(std::string(40, 'f'));  // longer than a stored message's slot
  b.SetFrom("second");              // the first counts
  b.SetTo(std::string("Sysop\0hidden", 12));
  b.SetSubject("Hi");
  b.SetWritten(CivilTime{2030, 6, 6, 12, 0, 0});
  b.SetAddresses(Address{2, 5020, 1042, 33}, Address{2, 451, 11, 0});
  b.SetFlags(kFlagPrivate | kFlagLocal);
  b.AddKludge("MSGID: ", "2:5020/1042.33 abc");
  b.AddKludge("CHRS: CP866 2");
  b.AddTextLater(15);
  b.AddTrailer("SEEN-BY: ", "5020/1");

  Message m;
  b.Fill(m);
  EXPECT_EQ(m.number, 7u);
  EXPECT_EQ(m.from, std::string(40, 'f'));
  EXPECT_EQ(m.to, "Sysop");
  EXPECT_EQ(m.subject, "Hi");
  EXPECT_EQ(m.date, "06 Jun 30  12:00:00");  // the date column's
  ASSERT_TRUE(m.written);
  EXPECT_EQ(m.written->year, 2030);
  EXPECT_TRUE(m.numbers.empty());
  ASSERT_TRUE(m.addressed && m.orig && m.dest);
  EXPECT_EQ(m.orig->zone, 2);
  EXPECT_EQ(m.orig->point, 33);
  EXPECT_EQ(m.dest->node, 11);
  EXPECT_EQ(m.flags, kFlagPrivate | kFlagLocal);
  ASSERT_EQ(m.kludges.size(), 2u);
  EXPECT_EQ(m.kludges[0].line, "MSGID: 2:5020/1042.33 abc");
  EXPECT_EQ(m.kludges[1].line, "CHRS: CP866 2");
  // The text holds no kludge line; the lines after it get a line end the
  // text lacked.
  EXPECT_EQ(Sent(b, "Line one\rno end"),
            "Line one\rno end\rSEEN-BY: 5020/1\r"sv);
}

// A date text the base keeps is the date column's; its full time stays
// the message's.
TEST(MessageBuilderTest, ADateTextWinsTheColumn) {
  MessageBuilder b;
  b.Begin(1);
  b.SetDateText("06 Jun 30  12:00:00");
  b.SetWritten(CivilTime{2030, 6, 7, 8, 0, 0});
  Message m;
  b.Fill(m);
  EXPECT_EQ(m.date, "06 Jun 30  12:00:00");
  EXPECT_EQ(m.written->day, 7);
  // A day past its month's end is shown, and is no time.
  b.Begin(2);
  b.SetWritten(CivilTime{2027, 2, 31, 0, 0, 0});
  b.Fill(m);
  EXPECT_EQ(m.date, "31 Feb 27  00:00:00");
  EXPECT_FALSE(m.written);
}

// The text is read in pieces and ends at its first zero byte wherever it
// lies; the lines after it get a line end where it lacked one.
TEST(MessageBuilderTest, TheTextInPieces) {
  const struct {
    std::string body;
    std::string_view sent;
  } table[] = {
      {"no end", "no end\rSEEN-BY: 2/3\r"sv},
      {"ends\r", "ends\rSEEN-BY: 2/3\r"sv},
      {std::string("cut\0here", 8), "cut"sv},
      {"", "SEEN-BY: 2/3\r"sv},
  };
  for (const auto& row : table) {
    MessageBuilder b;
    b.Begin(1);
    b.AddTextLater(row.body.size());
    b.AddTrailer("SEEN-BY: ", "2/3");
    EXPECT_EQ(Sent(b, row.body), row.sent) << row.body;
  }
  MessageBuilder b;
  b.Begin(1);
  const std::string long_text = std::string(70000, 'x') + "\r";
  b.AddTextLater(long_text.size());
  size_t pieces = 0;
  testing::TextCollector text;
  b.Send(text, [&](uint64_t at, size_t n) {
    ++pieces;
    return std::string_view(long_text).substr(at, n);
  });
  EXPECT_EQ(text.bytes, long_text);
  EXPECT_EQ(pieces, 2u);
}

}  // namespace
}  // namespace msgscan
