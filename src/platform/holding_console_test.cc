#include "platform/holding_console.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace msgscan {
namespace {

// Held output goes out at Release, in order; past the most held, what is
// held goes at once and the rest as it comes; standard error is never held.
TEST(HoldingConsoleTest, HoldsUpToItsMostAndSendsInOrder) {
  testing::FakeConsole real;
  HoldingConsole holding(real, 10);
  holding.Write("ab", 2);
  EXPECT_EQ(real.output, "ab");  // not held: goes at once
  holding.Hold();
  holding.Write("cd", 2);
  std::string block = "efg";
  holding.WriteBlock(block);
  holding.Flush();
  holding.WriteError("said\n");
  EXPECT_EQ(real.output, "ab");
  EXPECT_EQ(real.errors, "said\n");
  holding.Release();
  EXPECT_EQ(real.output, "abcdefg");
  holding.Hold();
  holding.Write("0123456", 7);
  holding.Write("789xyz", 6);  // past the most: all goes, in order
  EXPECT_EQ(real.output, "abcdefg0123456789xyz");
  holding.Write("!", 1);
  EXPECT_EQ(real.output, "abcdefg0123456789xyz!");
}

}  // namespace
}  // namespace msgscan
