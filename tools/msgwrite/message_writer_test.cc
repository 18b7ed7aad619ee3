/*
 * Pins the exact bytes WriteMessage lays out for one stored message, then checks which control
 * lines the echomail and netmail text builders put around a body. The first test reads slots by
 * fixed offset, so moving or resizing a header field breaks it.
 */
#include "msgwrite/message_writer.h"

#include <gtest/gtest.h>

namespace msgwrite {
namespace {

TEST(MessageWriterTest, FieldsInTheirSlotsThenNumbersTextAndZero) {
  StoredMessage m;
  m.from = "Ann";
  m.to = std::string(40, 'T');  // longer than its slot
  m.subject = "";
  m.date = "22 Dec 26  10:11:12";
  m.numbers[kDestNode] = 0x0102;
  m.numbers[kNextReply] = 0xBEEF;
  m.text = "Hi\r";
  std::string bytes = WriteMessage(m);
  // 190 header bytes, 3 of text and 1 closing zero make 194; clearing endingZero below drops only
  // the last.
  ASSERT_EQ(bytes.size(), kHeaderSize + 3 + 1);
  EXPECT_EQ(kHeaderSize, 190u);
  EXPECT_EQ(bytes.substr(0, 36), "Ann" + std::string(33, '\0'));
  // An overlong name is cut to fill all 36 bytes, leaving no terminator in the slot.
  EXPECT_EQ(bytes.substr(36, 36), std::string(36, 'T'));
  EXPECT_EQ(bytes.substr(72, 72), std::string(72, '\0'));
  EXPECT_EQ(bytes.substr(144, 20),
            "22 Dec 26  10:11:12" + std::string(1, '\0'));
  EXPECT_EQ(bytes.substr(164, 2), std::string("\0\0", 2));  // times read
  EXPECT_EQ(bytes.substr(166, 2), "\x02\x01");              // little-endian
  EXPECT_EQ(bytes.substr(188, 2), "\xEF\xBE");
  // The explicit length keeps the trailing zero, which a plain literal would lose.
  EXPECT_EQ(bytes.substr(190), std::string("Hi\r\0", 4));
  m.endingZero = false;
  EXPECT_EQ(WriteMessage(m).size(), kHeaderSize + 3);
}

TEST(MessageWriterTest, EchomailHasItsControlLinesAndNetmailHasNoPath) {
  std::string echo = EchomailText("FIDOTEST", "Body", "2:250/1");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(echo.rfind("AREA:FIDOTEST\r", 0), 0u);
  EXPECT_NE(echo.find("\rSEEN-BY: "), std::string::npos);
  EXPECT_NE(echo.find("\r\x01PATH: "), std::string::npos);
  std::string net = NetmailText("Body", "2:250/1", "2:250/2");
  EXPECT_EQ(net.find("PATH"), std::string::npos);
  EXPECT_EQ(net.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace msgwrite
