#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace msgscan {
namespace {

using testing::FakeConsole;

// A file or a pipe gets standard output in blocks of kOutputBlock bytes,
// and the rest at Flush; a terminal also gets what is held once 50 ms have
// passed since it last got some.
TEST(ConsoleTest, BlocksAndATerminalsInterval) {
  FakeConsole file(false);
  const std::string line(81, 'x');
  for (size_t i = 0; i < 2000; ++i) file.Write(line.data(), line.size());
  ASSERT_EQ(file.write_sizes.size(), 2000u * 81 / kOutputBlock);
  for (size_t size : file.write_sizes) {
    EXPECT_GE(size, kOutputBlock);
    EXPECT_LT(size, kOutputBlock + 81);
  }
  file.Flush();
  EXPECT_EQ(file.output.size(), 2000u * 81);

  FakeConsole terminal(true);
  terminal.Write("a", 1);
  terminal.nanos = kTerminalFlushNanos - 1;
  terminal.Write("b", 1);
  EXPECT_EQ(terminal.output, "");
  terminal.nanos = kTerminalFlushNanos;
  terminal.Write("c", 1);
  EXPECT_EQ(terminal.output, "abc");
  terminal.nanos += kTerminalFlushNanos - 1;
  terminal.Write("d", 1);
  EXPECT_EQ(terminal.output, "abc");
  terminal.WaitForKey();  // everything is out before a wait
  EXPECT_EQ(terminal.waits_at, std::vector<size_t>({4}));
}

// Held output goes out at Release, in order; past the most held, what is
// held goes at once and the rest as it comes; a line on standard error
// comes after what is shown, but is not held.
TEST(ConsoleTest, HoldsUpToItsMostAndSendsInOrder) {
  FakeConsole console;
  console.Write("ab", 2);
  console.WriteError("first\n");
  EXPECT_EQ(console.output, "ab");  // before the line on standard error
  console.Hold(10);
  console.Write("cd", 2);
  std::string block = "efg";
  console.WriteBlock(block);
  console.Flush();
  console.WriteError("said\n");
  EXPECT_EQ(console.output, "ab");
  EXPECT_EQ(console.errors, "first\nsaid\n");
  console.Release();
  EXPECT_EQ(console.output, "abcdefg");
  console.Hold(10);
  console.Write("0123456", 7);
  console.Write("789xyz", 6);  // past the most: all goes, in order
  EXPECT_EQ(console.output, "abcdefg0123456789xyz");
  console.Write("!", 1);
  console.Flush();
  EXPECT_EQ(console.output, "abcdefg0123456789xyz!");
}

// Output that is refused is dropped, and so is everything after it: the
// console says it is gone, and raises nothing.
TEST(ConsoleTest, GoneOutputStaysGone) {
  FakeConsole console;
  console.fail_at = 1;
  EXPECT_TRUE(console.Write("lost", 4));
  console.Flush();
  EXPECT_TRUE(console.gone());
  EXPECT_FALSE(console.Write("more", 4));
  console.Flush();
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(console.write_sizes.size(), 1u);
}

}  // namespace
}  // namespace msgscan
