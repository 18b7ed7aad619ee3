#include "scan/log_carrier.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using To = LogCarrier::To;

struct Written {
  To to;
  std::string bytes;
};

// Blocks of both kinds, more than the carrier holds at once, go out in the
// order they came, each whole.
TEST(LogCarrierTest, WritesEveryBlockInItsOrder) {
  std::vector<Written> written;
  auto carrier =
      LogCarrier::Start(PosixThreadStarter(), [&](To to, std::string& block) {
        written.push_back({to, block});
      });
  ASSERT_NE(carrier, nullptr);
  const size_t count = 3 * kCarriedBlocks + 5;
  for (size_t i = 0; i < count; ++i) {
    std::string block = "block " + std::to_string(i);
    uint64_t number = 0;
    ASSERT_TRUE(
        carrier->Hand(i % 7 == 0 ? To::kScreen : To::kLog, block, number));
    EXPECT_EQ(number, i);
    EXPECT_TRUE(block.empty());
  }
  LogCarrier::Failure failure;
  EXPECT_FALSE(carrier->Settle(failure));
  ASSERT_EQ(written.size(), count);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(written[i].bytes, "block " + std::to_string(i));
    EXPECT_EQ(written[i].to, i % 7 == 0 ? To::kScreen : To::kLog);
  }
}

// After the first failed write nothing more is written or taken; the
// failure is told once, with the screen's blocks that were not sent.
TEST(LogCarrierTest, FirstFailureIsToldOnceAndStopsTheRest) {
  std::vector<std::string> written;
  auto carrier =
      LogCarrier::Start(PosixThreadStarter(), [&](To, std::string& block) {
        if (block == "log 2") throw std::runtime_error("full");
        written.push_back(block);
      });
  ASSERT_NE(carrier, nullptr);
  const std::vector<std::pair<To, std::string>> blocks = {
      {To::kLog, "log 0"}, {To::kScreen, "screen 1"},
      {To::kLog, "log 2"}, {To::kScreen, "screen 3"},
      {To::kLog, "log 4"}, {To::kScreen, "screen 5"}};
  // Too few blocks to wake the carrier: it writes them once Settle waits.
  for (const auto& [to, bytes] : blocks) {
    std::string block = bytes;
    uint64_t number = 0;
    EXPECT_TRUE(carrier->Hand(to, block, number));
  }
  LogCarrier::Failure failure;
  ASSERT_TRUE(carrier->Settle(failure));
  EXPECT_EQ(failure.block, 2u);
  EXPECT_EQ(failure.unsent, "screen 3screen 5");
  EXPECT_THROW(std::rethrow_exception(failure.error), std::runtime_error);
  EXPECT_EQ(written, (std::vector<std::string>{"log 0", "screen 1"}));
  std::string late = "log 6";
  uint64_t number = 0;
  EXPECT_FALSE(carrier->Hand(To::kLog, late, number));
  EXPECT_EQ(late, "log 6");
  EXPECT_FALSE(carrier->Settle(failure));
}

// A system that starts no thread gets no carrier: the log is written at
// once.
TEST(LogCarrierTest, NoThreadNoCarrier) {
  testing::FakeThreadStarter threads;
  threads.refuse_after = 0;
  EXPECT_EQ(LogCarrier::Start(threads, [](To, std::string&) {}), nullptr);
}

}  // namespace
}  // namespace msgscan
