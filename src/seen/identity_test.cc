#include "seen/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgscan {
namespace {

// The identity of a message with these fields and numbers, and the text
// bytes `pieces` that count.
Identity Of(const std::vector<std::string>& pieces,
            const std::vector<std::string>& fields = {"Ann", "Bob", "Hi",
                                                      "01 Jan 26  00:00:00"},
            const std::string& numbers = std::string(26, '\0')) {
  IdentityHasher hasher;
  hasher.Begin();
  for (const std::string& field : fields) hasher.AddField(field);
  hasher.AddNumbers(numbers);
  for (const std::string& piece : pieces) hasher.AddText(piece);
  return hasher.End();
}

TEST(IdentityTest, FieldsAndAddressesCountTheRestOfTheNumbersDoNot) {
  const Identity base = Of({"Hello\r"});
  EXPECT_NE(Of({"Hello\r"}, {"Ann", "Bob", "Hi", "01 Jan 26  00:00:01"}), base);
  // Joined together these fields read the same as the base's, so the boundary between fields has
  // to count.
  EXPECT_NE(Of({"Hello\r"}, {"AnnB", "ob", "Hi", "01 Jan 26  00:00:00"}), base);
  // The word at each offset: times read, nodes, cost, nets, zones, points,
  // reply link, attributes, next reply.
  const bool counts[13] = {false, true, true, false, true,  true, true,
                           true,  true, true, false, false, false};
  for (size_t word = 0; word < 13; ++word) {
    std::string numbers(26, '\0');
    // Changes one byte of one 16-bit word: word 3 is bytes 6 and 7, and byte 6 is set.
    numbers[2 * word] = 5;
    EXPECT_EQ(Of({"Hello\r"}, {"Ann", "Bob", "Hi", "01 Jan 26  00:00:00"},
                 numbers) != base,
              counts[word])
        << word;
  }
  // Twenty bytes hold words 0 to 9; the missing words 10 to 12 don't count by value, so the
  // shorter length itself must make the difference.
  EXPECT_NE(Of({"Hello\r"}, {"Ann", "Bob", "Hi", "01 Jan 26  00:00:00"},
               std::string(20, '\0')),
            base);
}

}  // namespace
}  // namespace msgscan
