/*
 * Feeds texts held in memory through TextPass and checks what reaches its readers. The identity
 * tests build a hasher with a fixed header, run the text through the pass and compare the final
 * Identity values, so a difference can come from the text alone. The statistics tests compare
 * counted facts with figures worked out by hand in a table. Most texts are read again in other
 * piece sizes, and the identity ones also with and without a statistics reader, since neither may
 * change a result.
 */
#include "source/text_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgscan {
namespace {

// Reads `text` for `readers`, in pieces of `piece` bytes.
void Read(TextReaders readers, std::string_view text, size_t piece) {
  // Begin comes first and End last, because a final line without a 0x0D is read only at End.
  // `piece` must be above zero, or `at` would not advance and the loop would not finish; a size
  // beyond the text delivers it whole, as substr stops at its end.
  TextPass pass;
  pass.Begin(readers);
  for (size_t at = 0; at < text.size(); at += piece) {
    pass.Take(text.substr(at, piece));
  }
  pass.End();
}

// The identity of a message of fixed fields whose text comes in `pieces`;
// read with every line looked into (as for the statistics) with `dense`,
// else with only those that may be left out.
Identity Of(const std::vector<std::string>& pieces, bool dense = false) {
  IdentityHasher hasher;
  hasher.Begin();
  // The header has to match the one built for the expected value in
  // IdentityHashesTheBytesThatCount: a change to a field or to the 26 bytes here must be made
  // there too.
  for (const char* field : {"Ann", "Bob", "Hi", "01 Jan 26  00:00:00"}) {
    hasher.AddField(field);
  }
  hasher.AddNumbers(std::string(26, '\0'));
  TextFactsReader facts;
  facts.Begin();
  TextPass pass;
  // The facts reader is handed over only to make the pass look into every line; what it counts is
  // dropped, and only the hasher's result is returned.
  pass.Begin(
      TextReaders{.identity = &hasher, .facts = dense ? &facts : nullptr});
  for (const std::string& piece : pieces) pass.Take(piece);
  pass.End();
  return hasher.End();
}

Identity OfText(const std::string& text) { return Of({text}); }

// The bytes the identity hashes: what it was before the lines were found
// once for every reader, byte for byte, so that the states on disk still
// know every message.
TEST(TextPassTest, IdentityHashesTheBytesThatCount) {
  // The line feeds go with the line that follows them. In the second row the feed before the Via
  // line goes with it, while the one before Bye stays. In the third a feed inside the SEEN-BY line
  // does not end it, so the 2 is left out as well. In the last, both feeds leave with an
  // unfinished SEEN-BY line, yet in the row before it the same feeds count, as no line follows
  // them.
  const struct {
    std::string text;
    std::string counted;
  } table[] = {
      {"Hello\rSEEN-BY: 250/1\r\x01PATH: 250/1\r", "Hello\r"},
      {"\n\nHi\r\n\x01Via x\r\nBye\r\n", "\n\nHi\r\nBye\r\n"},
      {"SEEN-BY: 1\n2\r3\r", "3\r"},
      {"Hi\rSEEN", "Hi\rSEEN"},
      {"Hi\r\n\n", "Hi\r\n\n"},
      {"Hi\r\n\nSEEN-BY: 1", "Hi\r"},
  };
  for (const auto& row : table) {
    IdentityHasher counted;
    counted.Begin();
    for (const char* field : {"Ann", "Bob", "Hi", "01 Jan 26  00:00:00"}) {
      counted.AddField(field);
    }
    counted.AddNumbers(std::string(26, '\0'));
    // The expected bytes go straight to the hasher and not through a TextPass, so the expectation
    // does not depend on the line finding under test.
    counted.AddText(row.counted);
    const Identity expected = counted.End();
    for (bool dense : {false, true}) {
      EXPECT_EQ(Of({row.text}, dense), expected)
          << ::testing::PrintToString(row.text) << " " << dense;
    }
  }
}

// The rows marked false are near misses: a SEEN-BY without its colon, a bare SEEN, a blank before
// the word, PATHS for PATH. Each must stay in the identity, or two different messages would pass
// for one. The last three rows show that even a closing 0x0D or a line feed after it counts.
TEST(TextPassTest, IdentityLeavesOutTheLinesTossersChange) {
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
TEST(TextPassTest, IdentityWhereverThePiecesBreak) {
  // Left-out lines stand next to lines that only begin like them, such as SEEN, Sx and 0x01 with
  // Vi, so a break can fall where the start of a line is still undecided. The text ends in a lone
  // 0x01, which End has to settle.
  const std::string text =
      "AREA:TEST\r\x01MSGID: 2:250/1 5f3a9c21\rHello\r\nSEEN\rSEEN-BY:\r"
      "Sx\r--- x\r\nSEEN-BY: 250/1 2\r\n\n\x01PATH: 250/1\r\x01Vi\r\n\n"
      "S\r\x01";
  // Read in one piece and without statistics, so the dense runs below are also checked against the
  // sparse reading.
  const Identity whole = OfText(text);
  std::vector<std::string> bytes;
  for (char c : text) bytes.push_back(std::string(1, c));
  for (bool dense : {false, true}) {
    EXPECT_EQ(Of(bytes, dense), whole) << dense;
    for (size_t i = 0; i <= text.size(); ++i) {
      // The first cut takes every position, the second starts at the first and moves by 3 to keep
      // the number of runs down: for i = 5, j is 5, 8, 11 and so on. With j equal to i the middle
      // piece is empty, which covers each cut into two and shows that an empty piece changes
      // nothing.
      for (size_t j = i; j <= text.size(); j += 3) {
        EXPECT_EQ(Of({text.substr(0, i), text.substr(i, j - i), text.substr(j)},
                     dense),
                  whole)
            << i << " " << j << " " << dense;
      }
    }
  }
}

// What is counted of a text, whatever pieces it comes in.
TEST(TextPassTest, WhatTheStatisticsCount) {
  // Bytes are those of the counted lines without their line ends: Hello and World give 10. Here a
  // line feed inside a line does end it, unlike for the identity, so Hello, World and Again are
  // three lines. In the row of quote styles the last line has its > as the 11th character, so its
  // 13 bytes are in the total but not among the quoted ones.
  const struct {
    const char* name;
    std::string text;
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
    // One byte at a time puts a break at each position, 3 lets breaks drift across the lines, and
    // the size plus one gives the text in a single piece.
    for (size_t piece : {size_t{1}, size_t{3}, row.text.size() + 1}) {
      TextFactsReader reader;
      reader.Begin();
      Read(TextReaders{.facts = &reader}, row.text, piece);
      const TextFacts& facts = reader.End();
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

// One pass gives every reader its part at once, however the pieces break:
// the same as each reads alone.
TEST(TextPassTest, EveryReaderAtOnce) {
  // The literal is split after 0x01 because the C of CHRS is a hex digit and would otherwise be
  // read as part of the escape. Three lines count for the statistics: the quoted one, then Text
  // and more, which a lone line feed parts.
  const std::string text =
      "AREA:RU.TEST\r\x01MSGID: 2:5020/1 1\r\x01"
      "CHRS: CP866 2\rJV> quoted\r\nText\nmore\r--- GoldED+/LNX 1.1\r"
      " * Origin: Node (2:5020/1.3)\rSEEN-BY: 5020/1\r\x01PATH: 5020/1\r";
  for (size_t piece : {size_t{1}, size_t{5}, text.size()}) {
    KludgeReader kludges;
    kludges.Begin(false, true);
    IdentityHasher identity;
    identity.Begin();
    identity.AddNumbers({});
    TextFactsReader facts;
    facts.Begin();
    Read(
        TextReaders{
            .kludges = &kludges, .identity = &identity, .facts = &facts},
        text, piece);
    const std::string where = "in pieces of " + std::to_string(piece);
    EXPECT_EQ(kludges.found().identifier, "CP866") << where;
    EXPECT_EQ(kludges.addresses().msgid, "2:5020/1 1") << where;
    EXPECT_TRUE(kludges.addresses().echomail) << where;
    EXPECT_EQ(kludges.addresses().origin, "2:5020/1.3") << where;
    const TextFacts& counted = facts.End();
    EXPECT_EQ(counted.lines, 3) << where;
    EXPECT_EQ(counted.quoted_lines, 1) << where;
    EXPECT_EQ(counted.software, "GoldED+/LNX") << where;
    // The second hasher starts from the same empty header but is the only reader and gets the text
    // whole, so equality shows that neither the other readers nor the breaks alter the identity.
    IdentityHasher alone;
    alone.Begin();
    alone.AddNumbers({});
    Read(TextReaders{.identity = &alone}, text, text.size());
    EXPECT_EQ(identity.End(), alone.End()) << where;
  }
}

}  // namespace
}  // namespace msgscan
