#include "stats/stats_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/civil_time.h"

namespace msgscan {
namespace {

// An area's messages on the days `days` (day numbers).
AreaStats On(const std::vector<int64_t>& days) {
  AreaStats stats;
  for (const int64_t day : days) {
    StatsMessage m;
    const CivilTime t = CivilFromDays(day);
    m.date = CivilTime{t.year, t.month, t.day, 12, 0, 0};
    stats.Add(m);
  }
  return stats;
}

// The first day chart's width in the page.
double ChartWidth(const std::string& page) {
  const size_t at = page.find("<svg class=\"days\"");
  const size_t width = page.find("width=\"", at) + 7;
  return std::stod(page.substr(width, page.find('"', width) - width));
}

// The day chart draws where the messages lie: one dated far from the rest
// is said, not drawn, and a long stretch is drawn by week or by month; the
// chart stays within a screen's width, with its dates and scale.
TEST(StatsHtmlTest, TheDayChartDrawsWhereTheMessagesLie) {
  const int64_t start = DayNumber(2020, 3, 1);
  const struct {
    std::vector<int64_t> days;
    const char* unit;
    const char* note;  // null for none
  } table[] = {
      {{DayNumber(1970, 1, 1), start, start + 1, start + 30},
       "day",
       "1 message dated outside 2020-03-01 to 2020-03-31, not drawn."},
      {{start, start + 150, start + 300, start + 450, start + 600},
       "week",
       nullptr},
      {{start, start + 150, start + 300, start + 450, start + 600, start + 750,
        start + 900},
       "month",
       nullptr},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.unit);
    const AreaStats stats = On(row.days);
    const std::string page =
        StatsHtml({{"RU.TEST", &stats}}, stats, StatsLook{.node = "Test BBS"});
    EXPECT_NE(page.find(std::string("<title>Messages by ") + row.unit),
              std::string::npos);
    EXPECT_LE(ChartWidth(page), 760.0);
    EXPECT_NE(page.find("<details><summary>Messages by"), std::string::npos);
    EXPECT_EQ(page.find("not drawn") != std::string::npos, row.note != nullptr);
    if (row.note) {
      EXPECT_NE(page.find(row.note), std::string::npos) << page;
    }
  }
}

}  // namespace
}  // namespace msgscan
