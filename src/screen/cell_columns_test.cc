#include "screen/cell_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan {
namespace {

// A field fitted to a column of cells, as the log keeps it.
TEST(CellColumnsTest, FitsInCellsKeepingEachCharacterWhole) {
  const struct {
    const char* field;
    int32_t width;
    const char* fitted;
  } table[] = {
      // Two bytes a letter, one cell: 18 letters in 18 cells.
      {"Дмитрий Васильевич", 18, "Дмитрий Васильевич"},
      {"Дмитрий Васильевич!", 18, "Дмитрий Васильеви*"},
      {"Иван", 18, "Иван              "},
      // Two cells a letter: the last cell before "*" is a space.
      {"日本語のテキストです", 18, "日本語のテキスト *"},
      {"日本語のテキストです", 9, "日本語の*"},
      {"日本語のテキストです", 8, "日本語 *"},
      // A combining mark takes no cell and stays with its letter.
      {"Cafe\u0301 de Flore", 8, "Cafe\u0301 de*"},
      {"\u0301x", 4, " \u0301x  "},
      // A control byte stays, in the one cell its glyph takes.
      {"a\tb", 4, "a\tb "},
      {"", 3, "   "},
  };
  CellColumns cells(SystemCharsets());
  for (const auto& row : table) {
    std::string out;
    cells.FitInto(row.field, row.width, out);
    EXPECT_EQ(out, row.fitted) << row.field << " in " << row.width;
  }
}

// A line of four fitted columns splits back into them; anything else is
// no such line.
TEST(CellColumnsTest, SplitsOnlyALineOfItsColumns) {
  CellColumns cells(SystemCharsets());
  std::array<std::string_view, 4> split;
  // The second line's sender fills its 18 cells and ends in a zero-width
  // mark, which is its column's, not the next one's.
  const char* lines[][4] = {
      {"Дмитрий Васильевич", "日本語のテキストです", "22 Dec 26  10:00:00",
       "Re: Cafe\u0301 и чай"},
      {"Anne-Marie Duverne\u0301", "Jose\u0301", "22 Dec 26  10:00:00", "x"},
  };
  std::string line;
  std::string columns[4];
  for (const auto& fields : lines) {
    line.clear();
    for (size_t i = 0; i < 4; ++i) {
      cells.FitInto(fields[i], kColumnWidths[i], columns[i]);
      line += columns[i];
    }
    ASSERT_TRUE(cells.Split(line, split)) << fields[0];
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(split[i], columns[i]) << fields[0] << " " << i;
    }
  }

  const std::string wide_across =
      std::string(17, 'a') + "日" + std::string(17, 'b') +
      line.substr(columns[0].size() + columns[1].size());
  const std::string not_utf8 = "\xff" + line.substr(1);
  for (const std::string& other :
       {line + "x", line.substr(0, line.size() - 1), wide_across, not_utf8,
        std::string(kRecordLineLength + 1, 'a')}) {
    EXPECT_FALSE(cells.Split(other, split)) << other;
  }
}

}  // namespace
}  // namespace msgscan
