#include "platform/ordered_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using Writer = OrderedWriter<int>;

// With a thread and without one: more blocks than wait at once go out in
// the order they came, each whole; the first write that fails is kept with
// its note, the blocks after it are dropped, and every later hand-over is
// refused.
TEST(OrderedWriterTest, InOrderUntilTheFirstFailure) {
  for (bool threads : {true, false}) {
    for (bool throws : {true, false}) {
      testing::FakeThreadStarter starter;
      starter.refuse_after = threads ? -1 : 0;
      std::vector<std::string> written;  // the writer's alone until Drain
      Writer writer(starter, 4, [&](std::string& block) {
        if (block == "fail") {
          if (throws) throw std::runtime_error("no room");
          return false;
        }
        written.push_back(block);
        return true;
      });
      std::vector<std::string> expected;
      for (int i = 0; i < 50; ++i) {
        std::string block = "block " + std::to_string(i);
        expected.push_back(block);
        ASSERT_TRUE(writer.Hand(block, i));
        EXPECT_TRUE(block.empty());
      }
      EXPECT_TRUE(writer.Drain());
      EXPECT_EQ(written, expected);
      EXPECT_FALSE(writer.failure());

      std::string failing = "fail";
      writer.Hand(failing, 50);
      std::string after = "after";
      writer.Hand(after, 51);
      EXPECT_FALSE(writer.Drain());
      std::string refused = "refused";
      EXPECT_FALSE(writer.Hand(refused, 52));
      EXPECT_EQ(written, expected) << threads;
      ASSERT_TRUE(writer.failure());
      EXPECT_EQ(writer.failure()->note, 50);
      EXPECT_EQ(writer.failure()->error != nullptr, throws);
    }
  }
}

// The blocks still waiting when the writer goes are written first.
TEST(OrderedWriterTest, WritesWhatWaitsBeforeItEnds) {
  std::vector<std::string> written;
  {
    testing::FakeThreadStarter starter;
    Writer writer(starter, 8, [&](std::string& block) {
      written.push_back(block);
      return true;
    });
    for (int i = 0; i < 3; ++i) {
      std::string block(1, static_cast<char>('a' + i));
      writer.Hand(block, i);
    }
  }
  EXPECT_EQ(written, std::vector<std::string>({"a", "b", "c"}));
}

}  // namespace
}  // namespace msgscan
