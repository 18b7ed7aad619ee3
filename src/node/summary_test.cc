#include "node/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgscan {
namespace {

using Lines = std::vector<std::string>;

// A table: the heading, a row an area with its columns aligned to the
// widest name and never broken, the outcome in words, then the total over
// every area; under -q only the areas with news or a failure.
TEST(SummaryTest, Shapes) {
  const std::vector<AreaSummary> areas = {
      {"RU.TEST", 12, 3, 1, 0},
      {"PVT.4500.TEST.WITH.A.LONG.NAME", 0, 0, 0, 70,
       "another run is scanning it"},
      {"/srv/one", 1234, 0, 0, 0},
  };
  const struct {
    const char* what;
    SummaryShape shape;
    Lines lines;
  } table[] = {
      {"plain",
       {},
       {"Summary:", "  area                            messages  outcome",
        "  RU.TEST                               12  ok",
        "  PVT.4500.TEST.WITH.A.LONG.NAME         0  another run is scanning "
        "it",
        "  /srv/one                            1234  ok",
        "  3 areas, 1246 messages, 1 failed"}},
      {"new and to you, news only",
       {.fresh = true, .to_you = true, .only_news = true},
       {"Summary:",
        "  area                            messages  new  to you  outcome",
        "  RU.TEST                               12    3       1  ok",
        "  PVT.4500.TEST.WITH.A.LONG.NAME         0    0       0  another "
        "run is scanning it",
        "  3 areas, 1246 messages, 3 new, 1 to you, 1 failed"}},
      // Under --to-me --new, only the mail to the sysop is counted as new.
      {"to me, news only",
       {.fresh = true, .to_you = true, .only_news = true, .to_me = true},
       {"Summary:", "  area     messages  to you  outcome",
        "  RU.TEST        12       1  ok",
        "  2 areas, 1246 messages, 1 to you, 0 failed"}},
  };
  std::vector<AreaSummary> ok_only = {areas[0], areas[2]};
  for (const auto& row : table) {
    const std::vector<AreaSummary>& in = row.shape.to_me ? ok_only : areas;
    EXPECT_EQ(SummaryLines(in, row.shape), row.lines) << row.what;
  }
}

}  // namespace
}  // namespace msgscan
