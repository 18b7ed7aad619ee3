#include "text/ascii.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace msgscan {
namespace {

// Every length around the eight-byte words, with one byte put at every
// place: only a byte below 0x20 counts, wherever it stands.
TEST(AsciiTest, HasControlByteSeesOneAnywhere) {
  const struct {
    unsigned char byte;
    bool control;
  } cases[] = {{0x00, true},  {0x0A, true},  {0x0D, true},  {0x1F, true},
               {0x20, false}, {0x7F, false}, {0x80, false}, {0xFF, false}};
  for (size_t length = 1; length <= 25; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const auto& c : cases) {
        std::string bytes(length, 'a');
        bytes[at] = static_cast<char>(c.byte);
        EXPECT_EQ(HasControlByte(bytes), c.control)
            << "length " << length << ", byte " << int{c.byte} << " at " << at;
      }
    }
  }
  EXPECT_FALSE(HasControlByte(""));
  // Bytes just above the limit next to each other borrow nothing.
  EXPECT_FALSE(HasControlByte(std::string(16, '\x20')));
  EXPECT_FALSE(HasControlByte("\x21\x20\x80\xA0\x20\x21\x7F\x20\x20"));
}

// Every length up to two words and a half, every place: a byte that is
// not printable ASCII anywhere makes the whole not so.
TEST(AsciiTest, PrintableAsciiAtEveryPlace) {
  for (size_t size = 0; size <= 20; ++size) {
    const std::string plain(size, '~');
    EXPECT_TRUE(IsPrintableAscii(plain)) << size;
    EXPECT_TRUE(IsPrintableAscii(std::string(size, ' '))) << size;
    for (size_t at = 0; at < size; ++at) {
      for (unsigned char bad : {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xA0, 0xFF}) {
        std::string text = plain;
        text[at] = static_cast<char>(bad);
        EXPECT_FALSE(IsPrintableAscii(text))
            << size << " " << at << " " << static_cast<int>(bad);
      }
    }
  }
}

// The whole text is the number, within its bounds.
TEST(AsciiTest, WholeNumbersWithinBounds) {
  const struct {
    const char* text;
    std::optional<int> number;
  } table[] = {
      {"30", 30},    {"0", 0},    {"86400", 86400},
      {"86401", {}}, {"-1", {}},  {"", {}},
      {"30s", {}},   {" 30", {}}, {"99999999999", {}},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ParseWholeNumber(row.text, 0, 86400), row.number) << row.text;
  }
}

}  // namespace
}  // namespace msgscan
