#include "node/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgscan {
namespace {

using Lines = std::vector<std::string>;

// A line per area, the counts right-aligned in their columns, the outcome
// in words, then the total; the new and to-you columns where asked.
TEST(SummaryTest, Shapes) {
  const std::vector<AreaSummary> areas = {
      {"RU.TEST (/srv/ru.test)", 12, 3, 1, 0},
      {"/srv/one", 1, 1, 0, 75},
      {"LONG.AREA (/srv/long)", 1234, 0, 0, 130},
  };
  EXPECT_EQ(SummaryLines(areas),
            Lines({"Summary:", "  RU.TEST (/srv/ru.test)    12 messages  ok",
                   "  /srv/one                    1 message  error 75 "
                   "(Path/File access error)",
                   "  LONG.AREA (/srv/long)   1234 messages  stopped",
                   "  3 areas, 1247 messages, 2 failed"}));
  EXPECT_EQ(SummaryLines(areas, /*to_you=*/true, /*fresh=*/true),
            Lines({"Summary:",
                   "  RU.TEST (/srv/ru.test)    12 messages  3 new  1 to you"
                   "  ok",
                   "  /srv/one                    1 message  1 new  0 to you"
                   "  error 75 (Path/File access error)",
                   "  LONG.AREA (/srv/long)   1234 messages  0 new  0 to you"
                   "  stopped",
                   "  3 areas, 1247 messages, 4 new, 1 to you, 2 failed"}));
}

}  // namespace
}  // namespace msgscan
