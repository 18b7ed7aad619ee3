#include "scan/log_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"

namespace msgscan {
namespace {

using testing::FakeConsole;
using testing::FakeFileSystem;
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
  for (const auto& row : table) {
    EXPECT_EQ(std::string(FitColumn(Text(row.field), row.width).view()),
              row.fitted)
        << row.field << "/" << row.width;
  }
}

TEST(LogLinesTest, StampFromAGivenTime) {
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
    CivilTime local = RoundedLocalTime(WallTime{row.seconds, row.nanos});
    EXPECT_EQ(std::string(BuildStamp(local).view()), row.stamp)
        << row.seconds << "." << row.nanos;
  }
}

// A report on a fake console and a log in memory: the header when
// `header` is given, then one record line of `fields`, as the run writes
// them. Returns the screen's bytes; the log's are in `files`.
std::string Report(bool terminal, bool utf8,
                   const std::optional<CivilTime>& header,
                   const std::vector<std::pair<std::string, int32_t>>& fields,
                   FakeFileSystem& files) {
  FakeConsole console(terminal);
  Screen screen(console, utf8);
  auto log = OpenLog(files, "echolog");
  HeldRecord record;
  msgscan::Report report{screen, record, *log, {}};
  if (header) WriteHeader(report, *header);
  record.Begin();
  for (const auto& [field, width] : fields) {
    EmitColumn(report, field, width);
  }
  EndReportLine(report);
  record.Draw(screen, CharsetKludges());
  log->Close();
  screen.Flush();
  return console.output;
}

TEST(LogLinesTest, HeaderAndRecordLineBytes) {
  FakeFileSystem files;
  std::string shown = Report(false, false, CivilTime{1996, 7, 4, 9, 5, 41},
                             {{"Sysop", kSenderWidth},
                              {"All", kAddresseeWidth},
                              {"04 Jul 96  09:01:00", kDateWidth},
                              {"Welcome to the new echo area", kSubjectWidth}},
                             files);
  const std::string expected =
      "From:------------ To:-------------- Date------ Time---- Subject "
      "07-04-96 09:05\r\n"
      "Sysop             All               04 Jul 96  09:01:00 "
      "Welcome to the new ech*\r\n";
  EXPECT_EQ(files["echolog"].bytes, expected);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(kTitle.size(), 64u);
}

// A field cannot break its line: CR and LF become "?" in the log and in
// redirected output outside a UTF-8 locale, and show as their glyphs on a
// terminal and in redirected output under a UTF-8 locale.
TEST(LogLinesTest, LineEndsInAFieldAreMasked) {
  for (auto [terminal, utf8] : {std::pair{false, false}, std::pair{false, true},
                                std::pair{true, true}}) {
    FakeFileSystem files;
    std::string shown = Report(
        terminal, utf8, std::nullopt,
        {{"Evil\r\nFrom:-- forged", kSenderWidth}, {"\n", kAddresseeWidth}},
        files);
    const std::string masked = "Evil??From:-- for*?                 \r\n";
    EXPECT_EQ(files["echolog"].bytes, masked);
    EXPECT_EQ(shown,
              utf8 ? "Evil♪◙From:-- for*◙                 \r\n" : masked);
  }
}

}  // namespace
}  // namespace msgscan
