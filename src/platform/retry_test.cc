/*
 * Runs the retry template on a scripted functor that counts its calls, so that a table row can
 * check the result, the number of calls and, for a failure, the errno left behind.
 */
#include "platform/retry.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace msgscan {
namespace {

// A system call that a signal interrupts `interruptions` times, then fails
// with `err` (0: succeeds with 7).
struct Call {
  int interruptions;
  int err;
  int calls = 0;

  int operator()() {
    ++calls;
    if (calls <= interruptions) {
      errno = EINTR;
      return -1;
    }
    if (err != 0) {
      errno = err;
      return -1;
    }
    return 7;
  }
};

TEST(RetryTest, InterruptedCallsAreMadeAgainAndNothingElseIs) {
  const struct {
    int interruptions;
    int err;
    int result;
    int calls;
  } table[] = {
      {0, 0, 7, 1},
      {3, 0, 7, 4},
      {0, EIO, -1, 1},
      {2, ENOSPC, -1, 3},
  };
  for (const auto& row : table) {
    Call call{row.interruptions, row.err};
    // The lambda refers to `call` because RetryOnInterrupt takes its argument by value: a copy
    // would keep the count to itself.
    EXPECT_EQ(RetryOnInterrupt([&] { return call(); }), row.result);
    EXPECT_EQ(call.calls, row.calls);
    if (row.err != 0) {
      EXPECT_EQ(errno, row.err);
    }
  }
}

}  // namespace
}  // namespace msgscan
