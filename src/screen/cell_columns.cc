/*
 * Fits fields to widths counted in terminal cells, and cuts a finished line back into its columns.
 * Both directions measure with ShownCellsOf, so a line splits where its fitted fields were joined.
 */
#include "screen/cell_columns.h"

#include "screen/cells.h"
#include "screen/shown.h"
#include "screen/utf8.h"

namespace msgscan {

void CellColumns::FitInto(std::string_view field, int32_t width,
                          std::string& out) {
  chars_.clear();
  DecodeUtf8(field, chars_);
  FitCellsInto(
      chars_, width, [this](char32_t c) { return ShownCellsOf(c, charsets_); },
      fitted_);
  out.clear();
  for (char32_t c : fitted_) AppendUtf8(c, out);
}

bool CellColumns::Split(
    std::string_view line,
    std::array<std::string_view, kColumnWidths.size()>& columns) {
  size_t at = 0;
  char32_t c;
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t begin = at;
    int32_t cells = 0;
    while (cells < kColumnWidths[i]) {
      const size_t n = NextUtf8Character(line.substr(at), c);
      // Zero also comes at the end of the line, so a line too short fails here.
      if (n == 0) return false;
      cells += ShownCellsOf(c, charsets_);
      at += n;
    }
    // A zero-width mark belongs to the character before it.
    while (const size_t n = NextUtf8Character(line.substr(at), c)) {
      if (ShownCellsOf(c, charsets_) != 0) break;
      at += n;
    }
    // A two-cell character can overshoot: at 17 of 18 cells it makes 19.
    if (cells != kColumnWidths[i]) return false;
    columns[i] = line.substr(begin, at - begin);
  }
  return at == line.size();
}

}  // namespace msgscan
