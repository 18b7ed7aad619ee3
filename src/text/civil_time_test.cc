/*
 * Checks the calendar conversions against fixed dates, mostly by a round trip: a day number, a
 * count of seconds, a DOS word pair or a date text becomes a civil time, which is then formatted
 * and compared as text. Rejected input must give an empty optional. The run's day is a fixed value
 * passed in, so results don't depend on the clock.
 */
#include "text/civil_time.h"

#include <gtest/gtest.h>

namespace msgscan {
namespace {

TEST(CivilTimeTest, DaysAndWeekdaysOnEitherSideOf1970) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(IsoDay(DayNumber(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(IsoDay(DayNumber(1969, 12, 31)), "1969-12-31");
  EXPECT_EQ(IsoDay(DayNumber(1927, 6, 6)), "1927-06-06");
  const struct {
    CivilTime day;
    int weekday;  // Monday 0
  } table[] = {
      {{2026, 12, 21}, 0}, {{2027, 1, 3}, 6},  {{1969, 12, 31}, 2},
      {{1965, 3, 1}, 0},   {{1927, 6, 5}, 6},  {{2030, 6, 6}, 3},
      {{2099, 12, 31}, 3}, {{1900, 1, 1}, 0},
  };
  for (const auto& row : table) {
    // Days before 1970 are negative, and % in C++ keeps that sign, so these rows show whether the
    // weekday still lands in 0 to 6: 1969-12-31 is day -1 and must give 2.
    const int64_t n = DayNumber(row.day.year, row.day.month, row.day.day);
    EXPECT_EQ(WeekdayOf(n), row.weekday) << IsoDay(n);
  }
}

TEST(CivilTimeTest, BaseDates) {
  EXPECT_EQ(StoredDate(CivilFromSeconds(0)), "01 Jan 70  00:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(1798200000)), "25 Dec 26  12:00:00");
  EXPECT_EQ(StoredDate(CivilFromSeconds(951782400)), "29 Feb 00  00:00:00");
  const CivilTime last = CivilFromSeconds(4294967295);
  EXPECT_EQ(StoredDate(last), "07 Feb 06  06:28:15");
  // The stored form shows only "06", which would also fit 2006, so the century is checked apart.
  EXPECT_EQ(last.year, 2106);
  EXPECT_EQ(IsoTime(CivilFromSeconds(1906934400), {}), "2030-06-06T00:00:00");
  // 25 Dec 2026 14:40:30: the seconds are counted in twos.
  const uint16_t date = (46 << 9) | (12 << 5) | 25;
  const uint16_t time = (14 << 11) | (40 << 5) | 15;
  EXPECT_EQ(StoredDate(*CivilFromDos(date, time)), "25 Dec 26  14:40:30");
  // The year field has seven bits and counts from 1980, so its largest value gives 1980 + 127 =
  // 2107.
  EXPECT_EQ(CivilFromDos((127 << 9) | (1 << 5) | 1, 0)->year, 2107);
  EXPECT_FALSE(CivilFromDos(0, 0));                          // month 0
  EXPECT_FALSE(CivilFromDos((46 << 9) | (13 << 5) | 1, 0));  // month 13
  EXPECT_FALSE(CivilFromDos(date, 24 << 11));                // hour 24
}

// A date text's two-digit year takes the century that puts it at most a
// year after the run's day.
TEST(CivilTimeTest, DateTexts) {
  const CivilTime today{2027, 1, 3};
  const struct {
    const char* text;
    const char* iso;  // null: no date
  } table[] = {
      {"01 Jan 86  02:34:56", "1986-01-01T02:34:56"},
      {"Mon  1 Jan 86 02:34", "1986-01-01T02:34:00"},
      {"02 Jan 28  00:00:00", "2028-01-02T00:00:00"},  // a year ahead
      {"04 Jan 28  00:00:00", "1928-01-04T00:00:00"},  // more than a year
      {"31 Dec 65  23:59:59", "1965-12-31T23:59:59"},
      {"29 Feb 25  00:00:00", nullptr},  // no such day
      {"01 Foo 26  00:00:00", nullptr},
      {"01 Jan 26  24:00:00", nullptr},
      {"01 Jan 2026 00:00:00", nullptr},
      {"", nullptr},
  };
  for (const auto& row : table) {
    const std::optional<CivilTime> t = FidoDate(row.text, today);
    if (!row.iso) {
      EXPECT_FALSE(t) << row.text;
      continue;
    }
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(t) << row.text;
    EXPECT_EQ(IsoTime(*t, std::nullopt), row.iso);
  }
  // -330 minutes is 5 * 60 + 30 west of UTC.
  EXPECT_EQ(IsoTime(CivilTime{2030, 6, 6, 1, 2, 3}, -330),
            "2030-06-06T01:02:03-05:30");
  // An offset of zero is still written, unlike an absent one.
  EXPECT_EQ(IsoTime(CivilTime{1969, 7, 20, 20, 17, 0}, 0),
            "1969-07-20T20:17:00+00:00");
}

}  // namespace
}  // namespace msgscan
