/*
 * Checks which parts of a message change its identity by hashing small made-up messages and
 * comparing the results. The tests go through one helper that runs a fresh hasher per message, so
 * no state carries over between cases. Expectations are equality or inequality of two identities,
 * never fixed hash values.
 */
#include "seen/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgscan {
namespace {

// The identity of a message with these fields and numbers, its text fed in
// the pieces `pieces`.
Identity Of(const std::vector<std::string>& pieces,
            const std::vector<std::string>& fields = {"Ann", "Bob", "Hi",
                                                      "01 Jan 26  00:00:00"},
            const std::string& numbers = std::string(26, '\0')) {
  // The call order matters: the numbers end the header, so they follow the fields and come before
  // any text.
  IdentityHasher hasher;
  hasher.Begin();
  for (const std::string& field : fields) hasher.AddField(field);
  hasher.AddNumbers(numbers);
  for (const std::string& piece : pieces) hasher.Feed(piece);
  return hasher.End();
}

Identity OfText(const std::string& text) { return Of({text}); }

TEST(IdentityTest, LinesThatTossersChangeAreLeftOut) {
  // A left-out line takes the line feeds before it but not those after its 0x0D: in the fourth row
  // the first line feed goes and the last stays, leaving "Hello\r\n". Starts that fall short of a
  // full match, even at the end of the text, must still count.
  const struct {
    std::string text;
    std::string other;
    bool same;
  } table[] = {
      {"Hello\rSEEN-BY: 250/1\r", "Hello\r", true},
      {"Hello\r\x01PATH: 250/1\r", "Hello\r", true},
      {"Hello\r\x01Via 2:250/1 @20261222\r", "Hello\r", true},
      {"Hello\r\nSEEN-BY: 250/1\r\n", "Hello\r\n", true},
      {"SEEN-BY: 250/1\rHello\r", "Hello\r", true},
      {"Hello\rSEEN-BY: 250/1", "Hello\r", true},
      {"Hello\rSEEN-BY 250/1\r", "Hello\r", false},
      {"Hello\rSEEN\r", "Hello\r", false},
      {"Hello\rSEEN", "Hello\r", false},
      {"Hello\r\x01", "Hello\r", false},
      {"Hello\r SEEN-BY: 250/1\r", "Hello\r", false},
      {"Hello SEEN-BY: 250/1\r", "Hello\r", false},
      {"Hello\r\x01PATHS: 1\r", "Hello\r", false},
      {"Hello\r\x01MSGID: 2:250/1 1\r", "Hello\r\x01MSGID: 2:250/1 2\r", false},
      {"Hello\r", "Hello\r\r", false},
      {"Hello\r", "Hello\r\n", false},
      {"Hello\r", "Hello", false},
  };
  for (const auto& row : table) {
    EXPECT_EQ(OfText(row.text) == OfText(row.other), row.same)
        << ::testing::PrintToString(row.text) << " and "
        << ::testing::PrintToString(row.other);
  }
}

// Where the pieces of a text break does not matter, however the lines and
// the left-out starts fall across them.
TEST(IdentityTest, PiecesMakeNoDifference) {
  // Mixes left-out lines with near misses such as "SEEN" and 0x01 "Vi", and ends on a lone 0x01
  // that stays undecided until End.
  const std::string text =
      "AREA:TEST\r\x01MSGID: 2:250/1 5f3a9c21\rHello\r\nSEEN\rSEEN-BY:\r"
      "Sx\r--- x\r\nSEEN-BY: 250/1 2\r\n\n\x01PATH: 250/1\r\x01Vi\r\n\n"
      "S\r\x01";
  const Identity whole = OfText(text);
  std::vector<std::string> bytes;
  for (char c : text) bytes.push_back(std::string(1, c));
  EXPECT_EQ(Of(bytes), whole);
  // The first cut takes every position and the second goes on from it in steps of 3, so empty
  // pieces are fed too, as when i is 0 or j equals i.
  for (size_t i = 0; i <= text.size(); ++i) {
    for (size_t j = i; j <= text.size(); j += 3) {
      EXPECT_EQ(Of({text.substr(0, i), text.substr(i, j - i), text.substr(j)}),
                whole)
          << i << " " << j;
    }
  }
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
