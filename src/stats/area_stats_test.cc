#include "stats/area_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/node_stats.h"

namespace msgscan {
namespace {

StatsMessage Msg(const std::string& from, const std::string& subject,
                 std::optional<CivilTime> date, int64_t bytes = 10,
                 int64_t quoted = 0) {
  StatsMessage m;
  m.from = from;
  m.from_key = from;
  for (char& c : m.from_key) c = static_cast<char>(std::tolower(c));
  m.to = "All";
  m.to_key = "all";
  m.subject = subject;
  m.subject_key = subject;
  m.date = date;
  m.net = "2:5020";
  m.text.bytes = bytes;
  m.text.lines = 4;
  m.text.quoted_lines = quoted;
  m.text.quoted_bytes = quoted * 2;
  // Counted in characters: an 8-bit writer's, one a byte.
  m.chars = m.text.bytes;
  m.quoted_lines = m.text.quoted_lines;
  m.quoted_chars = m.text.quoted_bytes;
  m.text.software = "GoldED+";
  return m;
}

CivilTime Day(int day, int hour = 12) { return {2026, 12, day, hour, 0, 0}; }

std::vector<std::string> Names(const std::vector<StatsEntry>& entries) {
  std::vector<std::string> names;
  for (const StatsEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(AreaStatsTest, DaysAndWeekdays) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(IsoDay(DayNumber(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(IsoDay(DayNumber(1969, 12, 31)), "1969-12-31");
  EXPECT_EQ(WeekdayOf(DayNumber(2026, 12, 21)), 0);  // a Monday
  EXPECT_EQ(WeekdayOf(DayNumber(2027, 1, 3)), 6);    // a Sunday
  EXPECT_EQ(ParseIsoDay("2026-12-22"), DayNumber(2026, 12, 22));
  for (const char* bad : {"2026-02-30", "2026-13-01", "26-12-22", "2026/12/22",
                          "2026-12-2x", ""}) {
    EXPECT_FALSE(ParseIsoDay(bad)) << bad;
  }
  // --days=7 on a Monday: the week before, Monday to Sunday.
  const StatsPeriod week = PeriodOf(7, {}, {}, CivilTime{2026, 12, 28});
  EXPECT_EQ(week.since, DayNumber(2026, 12, 21));
  EXPECT_EQ(week.until, DayNumber(2026, 12, 27));
}

// Toplists go by count, then by the name case-folded; a name is shown in
// its most frequent spelling.
TEST(AreaStatsTest, ToplistsAndTies) {
  AreaStats stats;
  for (const char* from : {"bob", "Ann", "Cid", "Bob", "Bob", "Dan", "ann"}) {
    stats.Add(Msg(from, "S", Day(21)));
  }
  EXPECT_EQ(Names(stats.Senders(10)),
            (std::vector<std::string>{"Bob", "Ann", "Cid", "Dan"}));
  // Ann and ann once each: the first in byte order.
  EXPECT_EQ(stats.Senders(10)[1].messages, 2);
  EXPECT_EQ(Names(stats.Senders(2)), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_EQ(stats.Nets(10)[0].name, "2:5020");
  EXPECT_EQ(stats.Nets(10)[0].messages, 7);
  EXPECT_EQ(stats.Software(10)[0].name, "GoldED+");
}

TEST(AreaStatsTest, SharesNeedEnoughMessages) {
  AreaStats stats;
  for (int i = 0; i < 3; ++i) stats.Add(Msg("Quoter", "S", Day(21), 100, 3));
  for (int i = 0; i < 3; ++i) stats.Add(Msg("Writer", "S", Day(21), 300, 1));
  stats.Add(Msg("Once", "S", Day(21), 1000, 4));
  const std::vector<StatsEntry> quoters = stats.Quoters(10, 3);
  ASSERT_EQ(Names(quoters), (std::vector<std::string>{"Quoter", "Writer"}));
  EXPECT_DOUBLE_EQ(quoters[0].quoted, 0.75);
  const std::vector<StatsEntry> originals = stats.Originals(10, 3);
  ASSERT_EQ(Names(originals), (std::vector<std::string>{"Writer", "Quoter"}));
  EXPECT_EQ(originals[0].original, 3 * (300 - 2));
}

// A period takes the messages dated in it, both ends in; undated ones are
// counted as undated, and in the figures only when the period is open.
TEST(AreaStatsTest, PeriodAndUndated) {
  AreaStats open;
  AreaStats week(StatsPeriod{DayNumber(2026, 12, 21), DayNumber(2026, 12, 27)});
  for (AreaStats* stats : {&open, &week}) {
    stats->Add(Msg("A", "S", Day(20)));
    stats->Add(Msg("B", "S", Day(21, 9)));
    stats->Add(Msg("C", "S", Day(27, 23)));
    stats->Add(Msg("D", "S", Day(28)));
    stats->Add(Msg("E", "S", std::nullopt));
  }
  EXPECT_EQ(open.messages(), 5);
  EXPECT_EQ(open.undated(), 1);
  EXPECT_EQ(week.messages(), 2);
  EXPECT_EQ(week.undated(), 1);
  EXPECT_EQ(Names(week.Senders(10)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(week.first()->day, 21);
  EXPECT_EQ(week.last()->day, 27);
  // The undated message is in no weekday or hour.
  EXPECT_EQ(open.weekdays()[0] + open.weekdays()[5] + open.weekdays()[6], 4);
  EXPECT_EQ(week.weekdays()[0], 1);  // the 21st, a Monday
  EXPECT_EQ(week.hours()[9], 1);
  EXPECT_EQ(week.heat()[6][23], 1);  // the 27th, a Sunday, at 23
  EXPECT_EQ(week.days().size(), 2u);

  AreaStats all;
  all.Merge(open);
  all.Merge(week);
  EXPECT_EQ(all.messages(), 7);
  EXPECT_EQ(all.undated(), 2);
  EXPECT_EQ(all.Senders(1)[0].name, "B");
  EXPECT_EQ(all.Senders(1)[0].messages, 2);
  EXPECT_EQ(all.first()->day, 20);
}

}  // namespace
}  // namespace msgscan
