/*
 * Checks the text, JSON and HTML reports of the statistics against expected strings. Two tests
 * render the same small area, built by TwoMessages; the third starts from ready-made area rows and
 * looks for the table across areas in all three formats. The expected numbers follow from the
 * fixtures, so a change to a fixture must be carried into the strings.
 */
#include "stats/stats_text.h"

#include <gtest/gtest.h>

#include <string>

#include "stats/stats_html.h"
#include "stats/stats_json.h"

namespace msgscan {
namespace {

// The two messages differ only in sender and date, so receivers, subjects, nets and software each
// have one entry with a count of 2, and the bytes add up to 30 + 30 = 60.
AreaStats TwoMessages() {
  AreaStats stats;
  StatsMessage m;
  m.from = "Ann";
  m.from_key = "ann";
  m.to = "All";
  m.to_key = "all";
  m.subject = "Plans";
  m.subject_key = "plans";
  m.net = "2:5020";
  m.text.bytes = 30;
  m.text.lines = 4;
  m.text.quoted_lines = 1;
  m.text.quoted_bytes = 10;
  // The message has its own character and quote counts beside those in `text`. The reports give
  // the quoted share by lines: 1 of 4 is 25%, where 10 of 30 characters would be 33%.
  m.chars = 30;
  m.quoted_lines = 1;
  m.quoted_chars = 10;
  m.text.software = "GoldED+";
  m.date = CivilTime{2026, 12, 21, 9, 0, 0};  // a Monday
  stats.Add(m);
  m.from = "Бoб";
  m.from_key = "бoб";
  // An undated message still counts in the totals and rankings, but not by weekday or hour: those
  // counts add up to 1, not 2.
  m.date = std::nullopt;
  stats.Add(m);
  return stats;
}

// The text, byte for byte: its rows, numbers to the right, bars scaled to
// the busiest, no blank at a line's end.
TEST(StatsTextTest, ExactText) {
  StatsLook look{.top = 5, .utf8 = true, .charsets = &SystemCharsets()};
  const std::string text = StatsText("RU.TEST", TwoMessages(), look);
  // Monday holds the only dated message, so it is the busiest day and its bar has the full 50
  // marks.
  const std::string bar(50, '#');
  // The name "Бoб" is 5 bytes but 3 characters, and its numbers still stand under Ann's: columns
  // are padded by characters.
  EXPECT_EQ(text.substr(0, text.find("By hour")),
            "Statistics of RU.TEST\n"
            "  2 messages, 60 bytes, 2026-12-21 to 2026-12-21\n"
            "  1 undated (their dates cannot be read)\n"
            "\n"
            "Senders                                          Msgs     Chars"
            "    Quoted\n"
            "  1. Ann                                            1        30"
            "       25%\n"
            "  2. Бoб                                            1        30"
            "       25%\n"
            "\n"
            "Receivers                                        Msgs\n"
            "  1. All                                            2\n"
            "\n"
            "Subjects                                         Msgs\n"
            "  1. Plans                                          2\n"
            "\n"
            "Nets                                             Msgs\n"
            "  1. 2:5020                                         2\n"
            "\n"
            "Software                                         Msgs\n"
            "  1. GoldED+                                        2\n"
            "\n"
            "By weekday\n"
            "  Mon       1  " +
                bar +
                "\n"
                "  Tue       0\n  Wed       0\n  Thu       0\n  Fri       0\n"
                "  Sat       0\n  Sun       0\n"
                "\n");
  // Beyond ASCII, a terminal that is not UTF-8 gets "?".
  look.utf8 = false;
  // The middle letter is an ASCII "o" and stays; each Cyrillic letter becomes one "?", not one for
  // each of its two bytes.
  EXPECT_NE(StatsText("RU.TEST", TwoMessages(), look).find("  2. ?o?  "),
            std::string::npos);
}

TEST(StatsTextTest, ExactJson) {
  // With a limit of 1 each list keeps one entry, and of the two senders tied at one message that
  // is Ann. Her original_chars are 30 - 10 = 20.
  EXPECT_EQ(StatsJson("RU.TEST", TwoMessages(), 1),
            "{\"area\":\"RU.TEST\",\"messages\":2,\"bytes\":60,"
            "\"first\":\"2026-12-21\",\"last\":\"2026-12-21\",\"undated\":1,"
            "\"senders\":[{\"name\":\"Ann\",\"messages\":1,\"bytes\":30,"
            "\"chars\":30,\"original_chars\":20,\"quoted\":0.25}],"
            "\"receivers\":[{\"name\":\"All\",\"messages\":2}],"
            "\"subjects\":[{\"subject\":\"Plans\",\"messages\":2}],"
            "\"nets\":[{\"net\":\"2:5020\",\"messages\":2}],"
            "\"software\":[{\"name\":\"GoldED+\",\"messages\":2}],"
            "\"weekday\":[1,0,0,0,0,0,0],"
            "\"hour\":[0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}\n");
  EXPECT_TRUE(StatsJson(std::nullopt, AreaStats(), 1)
                  .starts_with("{\"area\":null,\"messages\":0,\"bytes\":0,"
                               "\"first\":null,\"last\":null,"));
}

// The node at a glance: its areas ranked by messages (ties by name), with
// bytes, senders and share; for a week or less, each area day by day.
TEST(StatsTextTest, TheNodeAtAGlance) {
  // Deliberately out of order: RU.ALSO must come before RU.QUIET by name although it has fewer
  // bytes. Shares are of all 5 messages, so 3 give 60% and 1 gives 20%.
  const std::vector<AreaRow> rows = {
      {"RU.QUIET", 1, 100, 1, {0, 1, 0}, DayNumber(2026, 12, 21)},
      {"RU.BUSY", 3, 900, 2, {1, 0, 2}, DayNumber(2026, 12, 21)},
      {"RU.ALSO", 1, 50, 1, {1, 0, 0}, DayNumber(2026, 12, 21)},
  };
  const StatsPeriod three_days{DayNumber(2026, 12, 21),
                               DayNumber(2026, 12, 23)};
  StatsLook look{.top = 5, .utf8 = true, .charsets = &SystemCharsets()};
  EXPECT_EQ(AreasText(rows, three_days, look),
            "Areas                                          Msgs      Bytes "
            "Senders Share\n"
            "  1. RU.BUSY                                      3        900 "
            "      2   60%\n"
            "  2. RU.ALSO                                      1         50 "
            "      1   20%\n"
            "  3. RU.QUIET                                     1        100 "
            "      1   20%\n"
            "\n"
            "By day                    12-21  12-22  12-23\n"
            "  RU.BUSY                     1      0      2\n"
            "  RU.ALSO                     1      0      0\n"
            "  RU.QUIET                    0      1      0\n"
            "\n");
  // The page's table has the same days.
  const AreaStats none;
  // The areas' own statistics are empty and no period is passed, so the day columns have to come
  // from `rows`.
  const std::string page =
      StatsHtml({{"RU.BUSY", &none}, {"RU.ALSO", &none}}, none, look, rows);
  EXPECT_NE(page.find("<th>Share</th><th>12-21</th><th>12-22</th><th>12-23</th>"
                      "</tr>"),
            std::string::npos)
      << page;
  // `rows` is const and still begins with RU.QUIET, so finding RU.BUSY first shows that the JSON
  // is ranked too. The share is a fraction here, 0.6 for 60%.
  const std::string json = StatsJson(std::nullopt, AreaStats(), 1, &rows);
  EXPECT_NE(json.find("\"areas\":[{\"area\":\"RU.BUSY\",\"messages\":3,"
                      "\"bytes\":900,\"senders\":2,\"share\":0.6,"
                      "\"days\":[1,0,2]},{\"area\":\"RU.ALSO\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace msgscan
