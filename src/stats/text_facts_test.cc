/*
 * Runs a table of small message texts through TextFactsReader and compares the facts with counts
 * worked out by hand. Each text is read several times, cut into pieces of different sizes, and has
 * to give the same facts each time.
 */
#include "stats/text_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan {
namespace {

// What is counted of a text, whatever pieces it comes in.
TEST(TextFactsTest, WhatIsCounted) {
  const struct {
    const char* name;
    std::string text;
    // Line ends are not in the byte counts: "Hello", "World" and "Again" make 15 whatever stands
    // between them. Sums such as 7 + 6 + 10 list the lines in order.
    int64_t bytes, lines, quoted_lines, quoted_bytes;
    const char* software;
  } table[] = {
      {"plain lines", "Hello\rWorld\r", 10, 2, 0, 0, ""},
      {"CR LF and LF end lines too", "Hello\r\nWorld\nAgain", 15, 3, 0, 0, ""},
      {"empty lines count for nothing", "\r\rHi\r\r", 2, 1, 0, 0, ""},
      {"kludges, AREA, SEEN-BY and Origin are left out",
       "AREA:TEST\r\x01MSGID: 2:5020/1 1\rHi\r * Origin: Node (2:5020/1)\r"
       "SEEN-BY: 5020/1\r\x01PATH: 5020/1\r",
       2, 1, 0, 0, ""},
      {"an AREA line inside the text is text", "Hi\rAREA:X\r", 8, 2, 0, 0, ""},
      {"quotes in each style: a > within a line's first six characters",
       "JV> one\r > two\rJV>> three\r>four\rAB CD> five\rtext then > x\r",
       7 + 6 + 10 + 5 + 11 + 13, 6, 5, 7 + 6 + 10 + 5 + 11, ""},
      {"the sixth character is the last that quotes", "12345>a\r123456>b\r", 15,
       2, 1, 7, ""},
      {"the tearline names the software",
       "Hi\r--- GoldED+/LNX 1.1.5-b20240101\r * Origin: x (1:2/3)\r", 2, 1, 0,
       0, "GoldED+/LNX"},
      {"a tearline of words", "Hi\r--- Mozilla Thunderbird 91.0\r", 2, 1, 0, 0,
       "Mozilla Thunderbird"},
      {"a bare tearline gives way to the PID",
       "\x01PID: hpt/lnx 1.9.0-cur\rHi\r---\r", 2, 1, 0, 0, "hpt/lnx"},
      {"the tearline comes before the PID",
       "\x01PID: GED+LNX 1.1.5\rHi\r--- msgwrite\r", 2, 1, 0, 0, "msgwrite"},
      {"a version with a v", "--- Tosser v2.1\r", 0, 0, 0, 0, "Tosser"},
      {"three dashes in a line are text", "----\r-- sig\r", 10, 2, 0, 0, ""},
  };
  for (const auto& row : table) {
    // Pieces of 3 cut "Hello\r\nWorld" between its CR and LF; the last size gives the whole text
    // at once.
    for (size_t piece : {size_t{1}, size_t{3}, row.text.size() + 1}) {
      // A new reader for each run, so that no state is carried from one piece size to the next.
      TextFactsReader reader;
      reader.Begin();
      for (size_t at = 0; at < row.text.size(); at += piece) {
        reader.Feed(std::string_view(row.text).substr(at, piece));
      }
      // The reference points into `reader`, which has to live until the last comparison.
      const TextFacts& facts = reader.End();
      // The piece size in the name tells a failure of cutting from a failure of counting.
      const std::string name =
          std::string(row.name) + " in pieces of " + std::to_string(piece);
      EXPECT_EQ(facts.bytes, row.bytes) << name;
      EXPECT_EQ(facts.lines, row.lines) << name;
      EXPECT_EQ(facts.quoted_lines, row.quoted_lines) << name;
      EXPECT_EQ(facts.quoted_bytes, row.quoted_bytes) << name;
      EXPECT_EQ(facts.software, row.software) << name;
    }
  }
}

}  // namespace
}  // namespace msgscan
