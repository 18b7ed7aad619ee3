#include "text/run_error.h"

#include <gtest/gtest.h>

#include <new>

namespace msgscan {
namespace {

TEST(RunErrorTest, EveryCodeHasItsMessage) {
  const struct {
    int32_t code;
    const char* message;
  } table[] = {
      {5, "Illegal function call"}, {7, "Out of memory"},
      {14, "Out of string space"},  {25, "Device fault"},
      {57, "Device I/O error"},     {61, "Disk full"},
      {63, "Bad record number"},    {67, "Too many files"},
      {68, "Device unavailable"},   {70, "Permission denied"},
      {71, "Disk not ready"},       {65, "Damaged file"},
      {72, "Disk-media error"},     {75, "Path/File access error"},
      {76, "Path not found"},       {0, "Unprintable error"},
      {6, "Unprintable error"},     {-1, "Unprintable error"},
      {1000, "Unprintable error"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ErrorMessage(row.code), Text(row.message)) << row.code;
  }
}

// The innermost step a failure arose in names it, however many steps
// around it pass it on: a RunError, and a failed allocation.
TEST(RunErrorTest, TheInnermostStepClaimsAFailure) {
  auto step_of = [](auto raise) -> Checkpoint {
    try {
      InStep(2, [&] {
        InStep(7, [] {});  // a step that ended claims nothing later
        InStep(9, [&] { InStep(11, raise); });
      });
    } catch (const RunError& e) {
      return e.checkpoint;
    } catch (const std::bad_alloc& e) {
      return StepOf(e);
    }
    return kNoStep;
  };
  EXPECT_EQ(step_of([] { throw RunError(kDeviceIoError); }), 11);
  EXPECT_EQ(step_of([] { throw std::bad_alloc(); }), 11);
  // Made with its own step, it keeps it.
  EXPECT_EQ(step_of([] { throw RunError(kDeviceIoError, 15); }), 15);
  // Raised in the middle step, after the inner one ended.
  try {
    InStep(2, [] {
      InStep(9, [] {
        InStep(11, [] {});
        Text ignored = MidText(Text("x"), 0, 1);
      });
    });
    ADD_FAILURE() << "start 0 was accepted";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.checkpoint, 9);
  }
  // Outside every step, a failure is nobody's yet: the trap's.
  EXPECT_EQ(RunError(kDiskFull).checkpoint, kNoStep);
  EXPECT_EQ(StepOf(std::bad_alloc()), kStepTrap);
}

// A failing allocation lets go of the reserve, so that the report finds
// memory, and is raised as std::bad_alloc.
TEST(RunErrorTest, NoMemoryLetsGoOfTheReserve) {
  ASSERT_TRUE(CatchNoMemory());
  std::new_handler on_no_memory = std::get_new_handler();
  ASSERT_NE(on_no_memory, nullptr);
  try {
    InStep(4, [&] { on_no_memory(); });  // what a failing allocation calls
    ADD_FAILURE() << "no std::bad_alloc";
  } catch (const std::bad_alloc& e) {
    EXPECT_EQ(StepOf(e), 4);
  }
  // Set aside again for the next failure.
  EXPECT_TRUE(CatchNoMemory());
  std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace msgscan
