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
       // A row fits 79 columns: the long name gives way.
       {"Summary:",
        "  area                        messages  new  to you  outcome",
        "  RU.TEST                           12    3       1  ok",
        "  PVT.4500.TEST.WITH.A.LONG*         0    0       0  another run is "
        "scanning it",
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

// Any name and any outcome fit 79 columns, a row a line: a name of 40
// characters with the longest outcome, an outcome naming a long area, a
// name of UTF-8 never cut inside a character.
TEST(SummaryTest, RowsFit79Columns) {
  const std::string forty = "RU.SOME.VERY.LONG.ECHO.AREA.NAME.FORTY.C";
  ASSERT_EQ(forty.size(), 40u);
  const std::vector<AreaSummary> areas = {
      {forty, 123456, 1234, 12, 0, "", 1},
      {"NETMAIL", 1, 0, 0, 2, "shares " + forty + forty + "'s files"},
      {"/srv/fido/\xd1\x80\xd1\x83.\xd1\x84\xd0\xb8\xd0\xb4\xd0\xbe/"
       "\xd0\xb1\xd0\xb0\xd0\xb7\xd0\xb0.\xd0\xb1\xd0\xb0\xd0\xb7\xd0\xb0",
       5, 5, 0, 0}};
  const std::vector<std::string> lines =
      SummaryLines(areas, {.fresh = true, .to_you = true});
  ASSERT_EQ(lines.size(), 6u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    // Whole characters: no lead byte without its continuation.
    const size_t star = line.find('*');
    if (star != std::string::npos && star > 0) {
      EXPECT_NE(static_cast<unsigned char>(line[star - 1]) & 0xC0, 0xC0u)
          << line;
    }
  }
  EXPECT_EQ(lines[2].rfind("  RU.SOME.VERY.LONG.E*", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("  ok, 1 damaged message left out"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[3].back(), '*') << lines[3];
}

}  // namespace
}  // namespace msgscan
