/*
 * Checks the fixed-width column fitting and the minute stamp of the log against tables of literal
 * results, so a change of a single byte in either layout fails a row.
 */
#include "scan/log_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace msgscan {
namespace {

using testing::ScopedTimeZone;

TEST(LogLinesTest, FitColumn) {
  const struct {
    std::string field;
    int32_t width;
    std::string fitted;
  } table[] = {
      {std::string(25, 'a'), 18, std::string(17, 'a') + "*"},
      {std::string(18, 'b'), 18, std::string(18, 'b')},
      {std::string(19, 'c'), 18, std::string(17, 'c') + "*"},
      {"", 18, std::string(18, ' ')},
      {"", 23, std::string(23, ' ')},
      {"26 Dec 26  14:03:59", 20, "26 Dec 26  14:03:59 "},
      {"Joe", 20, "Joe" + std::string(17, ' ')},
      {std::string("a\0\x1a", 3), 5, std::string("a\0\x1a  ", 5)},
  };
  // The rows sit on both sides of the width: 18 bytes in 18 stay whole, 19 become 17 and "*". NUL
  // and 0x1A count as ordinary bytes.
  for (const auto& row : table) {
    EXPECT_EQ(std::string(FitColumn(Text(row.field), row.width).view()),
              row.fitted)
        << row.field << "/" << row.width;
  }
}

TEST(LogLinesTest, StampFromAGivenTime) {
  // The expected stamps are in UTC, so the zone is set before any local time is taken.
  ScopedTimeZone utc("UTC");
  const struct {
    int64_t seconds;
    int32_t nanos;
    const char* stamp;
  } table[] = {
      {836471141, 0, "07-04-96 09:05"},           // 1996-07-04 09:05:41
      {836471141, 490000000, "07-04-96 09:05"},   // .49 rounds down
      {1798761599, 600000000, "01-01-27 00:00"},  // 2026-12-31 23:59:59.6
      {1798761599, 499999999, "12-31-26 23:59"},
      {1798761539, 500000000, "12-31-26 23:59"},  // 23:58:59.5 -> 23:59:00
  };
  for (const auto& row : table) {
    // Rounding to the second comes first and can carry: 23:59:59.6 on 12-31-26 becomes 01-01-27
    // 00:00.
    CivilTime local = RoundedLocalTime(WallTime{row.seconds, row.nanos});
    EXPECT_EQ(std::string(BuildStamp(local).view()), row.stamp)
        << row.seconds << "." << row.nanos;
  }
}

}  // namespace
}  // namespace msgscan
