/*
 * Measures the whole text first, so text that fits is only padded, and wider text is cut with its
 * last cell kept for the star.
 */
#include "screen/cells.h"

namespace msgscan {

void FitCellsInto(const std::u32string& chars, int32_t width,
                  const CellWidthFn& cells, std::u32string& out) {
  out.clear();
  if (width < 1) return;
  // A zero-width mark with nothing before it is set on a space.
  const bool lead_space = !chars.empty() && cells(chars.front()) == 0;
  int32_t total = lead_space ? 1 : 0;
  for (char32_t c : chars) total += cells(c);
  if (total <= width) {
    if (lead_space) out.push_back(U' ');
    out.append(chars);
    out.append(static_cast<size_t>(width - total), U' ');
    return;
  }
  const int32_t limit = width - 1;
  int32_t used = 0;
  if (lead_space) {
    out.push_back(U' ');
    used = 1;
  }
  for (char32_t c : chars) {
    const int w = cells(c);
    // For a日本語 in 5 cells the limit is 4: a and 日 use 3, 本 would make 5, so the loop stops and one
    // space fills the gap.
    if (used + w > limit) break;
    out.push_back(c);
    used += w;
  }
  out.append(static_cast<size_t>(limit - used), U' ');
  out.push_back(U'*');
}

}  // namespace msgscan
