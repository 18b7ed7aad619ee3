/*
 * Pins down the edge results of the text operations: empty texts, positions outside the text, zero
 * and high bytes, and lengths around kTextLimit. Each row of one table wraps a call in a lambda,
 * Attempt runs it and turns a raised RunError into a plain code, and the loop compares value and
 * code with the row. A second test checks that joining leaves its operands alone.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "text/run_error.h"

namespace msgscan {
namespace {

// The result of an operation: its bytes or position, or the error it raised.
struct Outcome {
  std::string value;
  // 0 stands for no error; the codes in ErrorCode start at 2.
  int error = 0;
};

// Only a RunError becomes an outcome; another exception escapes and fails the test. The value is
// left empty on an error, so the rows that expect one give "" as their value.
Outcome Attempt(const std::function<std::string()>& op) {
  try {
    return Outcome{op(), 0};
  } catch (const RunError& e) {
    return Outcome{"", e.code};
  }
}

// Copies by length, so zero bytes survive, and the copy outlives the temporary Text it was taken
// from.
std::string S(const Text& t) { return std::string(t.view()); }
std::string N(int32_t n) { return std::to_string(n); }

struct EdgeCase {
  const char* name;
  std::function<std::string()> op;
  std::string value;
  int error;
};

// The order of the argument checks shows here: FindText with start 0 gives 0 on an empty text but
// error 5 on "abc", while MidText with start 0 raises error 5 even on an empty text.
TEST(TextTest, EdgeResultsAndErrors) {
  const Text abc("abc");
  const Text empty;
  const Text space(" ");
  // One byte short of the limit, 32766 bytes: joining "y" gives exactly 32767 and passes, joining
  // "yz" would give 32768 and raises error 5.
  const Text big(std::string(kTextLimit - 1, 'x'));
  // The lambdas hold the texts above by reference and run only in the loop below, so those texts
  // must stay in scope until it ends.
  const EdgeCase cases[] = {
      {"find in empty text, start 0",
       [&] { return N(FindText(0, empty, abc)); }, "0", 0},
      {"find in empty text, start -5",
       [&] { return N(FindText(-5, empty, empty)); }, "0", 0},
      {"find, start 0", [&] { return N(FindText(0, abc, Text("b"))); }, "", 5},
      {"find, start past end", [&] { return N(FindText(4, abc, Text("c"))); },
       "0", 0},
      {"find empty pattern at 1", [&] { return N(FindText(1, abc, empty)); },
       "1", 0},
      {"find empty pattern at 3", [&] { return N(FindText(3, abc, empty)); },
       "3", 0},
      {"find empty pattern at 4", [&] { return N(FindText(4, abc, empty)); },
       "0", 0},
      {"find pattern longer than rest",
       [&] { return N(FindText(2, abc, Text("bcd"))); }, "0", 0},
      {"find first occurrence",
       [&] { return N(FindText(1, Text("abab"), Text("ab"))); }, "1", 0},
      {"find from start",
       [&] { return N(FindText(2, Text("abab"), Text("ab"))); }, "3", 0},
      {"find zero byte",
       [&] {
         // The explicit length 3 keeps the bytes after the zero; a bare literal would be cut to
         // "a" and the search would give 0.
         return N(FindText(1, Text(std::string("a\0b", 3)), CharText(0)));
       },
       "2", 0},
      {"find high bytes unsigned",
       [&] { return N(FindText(1, Text("x\xff"), Text("\xff"))); }, "2", 0},
      {"mid start 0 on empty", [&] { return S(MidText(empty, 0, 1)); }, "", 5},
      {"mid negative count", [&] { return S(MidText(abc, 1, -1)); }, "", 5},
      {"mid start past end", [&] { return S(MidText(abc, 4, 1)); }, "", 0},
      {"mid count 0", [&] { return S(MidText(abc, 1, 0)); }, "", 0},
      {"mid last byte, huge count",
       [&] { return S(MidText(abc, 3, kTextLimit)); }, "c", 0},
      {"mid middle", [&] { return S(MidText(abc, 2, 1)); }, "b", 0},
      {"left negative", [&] { return S(LeftText(abc, -1)); }, "", 5},
      {"left 0", [&] { return S(LeftText(abc, 0)); }, "", 0},
      {"left more than length", [&] { return S(LeftText(abc, 9)); }, "abc", 0},
      {"left 2", [&] { return S(LeftText(abc, 2)); }, "ab", 0},
      {"repeat 18 spaces", [&] { return S(RepeatText(18, space)); },
       std::string(18, ' '), 0},
      {"repeat first byte only", [&] { return S(RepeatText(3, abc)); }, "aaa",
       0},
      {"repeat empty text, count 0", [&] { return S(RepeatText(0, empty)); },
       "", 5},
      {"repeat negative", [&] { return S(RepeatText(-1, space)); }, "", 5},
      {"repeat 0", [&] { return S(RepeatText(0, space)); }, "", 0},
      {"repeat past the limit",
       [&] { return S(RepeatText(kTextLimit + 1, space)); }, "", 5},
      {"char 0", [&] { return S(CharText(0)); }, std::string(1, '\0'), 0},
      {"char 255", [&] { return S(CharText(255)); }, "\xff", 0},
      {"char 256", [&] { return S(CharText(256)); }, "", 5},
      {"char -1", [&] { return S(CharText(-1)); }, "", 5},
      {"join empty left", [&] { return S(JoinText(empty, abc)); }, "abc", 0},
      {"join empty right", [&] { return S(JoinText(abc, empty)); }, "abc", 0},
      {"join to exactly the limit",
       [&] { return N(TextLength(JoinText(big, Text("y")))); }, N(kTextLimit),
       0},
      {"join past the limit", [&] { return S(JoinText(big, Text("yz"))); }, "",
       5},
      {"text past the limit",
       [&] { return S(Text(std::string(kTextLimit + 1, 'x'))); }, "", 5},
      {"length of empty", [&] { return N(TextLength(empty)); }, "0", 0},
      {"equal", [&] { return N(Text("ab") == Text("ab")); }, "1", 0},
      {"unequal by length", [&] { return N(Text("ab") == Text("abc")); }, "0",
       0},
      {"unequal by byte", [&] { return N(Text("ab") == Text("aB")); }, "0", 0},
  };
  for (const EdgeCase& c : cases) {
    Outcome got = Attempt(c.op);
    // The code is compared as well as the value because an empty value is also a good result, as
    // for a count of 0.
    EXPECT_EQ(got.error, c.error) << c.name;
    EXPECT_EQ(got.value, c.value) << c.name;
  }
}

TEST(TextTest, OperationsDoNotChangeTheirArguments) {
  Text a("left");
  Text b("right");
  Text joined = a + b;
  EXPECT_EQ(joined, Text("leftright"));
  EXPECT_EQ(a, Text("left"));
  EXPECT_EQ(b, Text("right"));
}

}  // namespace
}  // namespace msgscan
