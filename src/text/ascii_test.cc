#include "text/ascii.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace msgscan
