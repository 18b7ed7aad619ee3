#include "screen/cells.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan {
namespace {

// Widths as a terminal has them: CJK and emoji take two cells, combining
// marks none.
int Width(char32_t c) {
  if (c == U'\u0301' || c == U'\u0308') return 0;
  if ((c >= 0x4E00 && c <= 0x9FFF) || c >= 0x1F000) return 2;
  return 1;
}

TEST(CellsTest, EachColumnIsExactlyItsWidthInCells) {
  const struct {
    std::u32string field;
    int32_t width;
    std::u32string shown;
  } table[] = {
      {U"", 5, U"     "},
      {U"abc", 5, U"abc  "},
      {U"abcde", 5, U"abcde"},
      {U"abcdef", 5, U"abcd*"},
      {U"日本", 5, U"日本 "},
      {U"日本語", 6, U"日本語"},
      {U"日本語", 5, U"日本*"},
      // A double-width character across the limit becomes a space.
      {U"a日本語", 5, U"a日 *"},
      {U"ab日本", 5, U"ab日*"},
      // Marks stay with the character before them, kept or cut with it.
      {U"e\u0301te", 4, U"e\u0301te "},
      {U"abe\u0301cd", 4, U"abe\u0301*"},
      {U"abcde\u0301f", 5, U"abcd*"},
      // A mark with nothing before it is set on a space.
      {U"\u0308a", 3, U" \u0308a "},
      {U"😀😀😀", 5, U"😀😀*"},
  };
  for (const auto& row : table) {
    std::u32string fitted = U"left over";
    FitCellsInto(row.field, row.width, Width, fitted);
    EXPECT_EQ(fitted, row.shown) << row.width;
    int cells = 0;
    for (char32_t c : fitted) cells += Width(c);
    EXPECT_EQ(cells, row.width);
  }
}

}  // namespace
}  // namespace msgscan
