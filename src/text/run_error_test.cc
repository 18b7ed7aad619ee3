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

TEST(RunErrorTest, CarriesTheStepThatRaisedIt) {
  MarkStep(9);
  RunError raised(kDiskFull);
  MarkStep(2);
  EXPECT_EQ(raised.code, 61);
  EXPECT_EQ(raised.checkpoint, 9);
  try {
    Text ignored = MidText(Text("x"), 0, 1);
    ADD_FAILURE() << "start 0 was accepted";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.checkpoint, 2);
  }
}

// A step marked by scope is put back on every exit; a failure keeps the step
// it arose in: a RunError the one it was made in, an allocation that fails
// the one it failed in.
TEST(RunErrorTest, StepScopeKeepsTheFailingStep) {
  MarkStep(2);
  {
    StepScope outer(7);
    { StepScope inner(11); }
    EXPECT_EQ(CurrentStep(), 7);
  }
  EXPECT_EQ(CurrentStep(), 2);
  try {
    StepScope outer(7);
    StepScope inner(9);
    throw RunError(kDeviceIoError);
  } catch (const RunError& e) {
    EXPECT_EQ(e.checkpoint, 9);
  }
  EXPECT_EQ(CurrentStep(), 2);

  CatchNoMemorySteps();
  std::new_handler on_no_memory = std::get_new_handler();
  ASSERT_NE(on_no_memory, nullptr);
  try {
    StepScope outer(7);
    StepScope inner(11);
    on_no_memory();  // what a failing allocation calls
    ADD_FAILURE() << "no std::bad_alloc";
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(TakeNoMemoryStep(), 11);
  }
  EXPECT_EQ(CurrentStep(), 2);
  // Taken once: a std::bad_alloc thrown otherwise names the running step.
  EXPECT_EQ(TakeNoMemoryStep(), 2);
  std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace msgscan
