#include "screen/cells.h"

namespace msgscan {

std::u32string FitCells(const std::u32string& chars, int32_t width,
                        const CellWidthFn& cells) {
  std::u32string out;
  if (width < 1) return out;
  // The field as it would be shown whole, with its widths.
  std::u32string shown;
  std::basic_string<int8_t> widths;
  int32_t total = 0;
  for (char32_t c : chars) {
    int w = cells(c);
    if (w == 0 && shown.empty()) {
      shown.push_back(U' ');
      widths.push_back(1);
      ++total;
    }
    shown.push_back(c);
    widths.push_back(static_cast<int8_t>(w));
    total += w;
  }
  if (total <= width) {
    out = shown;
    out.append(static_cast<size_t>(width - total), U' ');
    return out;
  }
  const int32_t limit = width - 1;
  int32_t used = 0;
  for (size_t i = 0; i < shown.size() && used + widths[i] <= limit; ++i) {
    out.push_back(shown[i]);
    used += widths[i];
  }
  out.append(static_cast<size_t>(limit - used), U' ');
  out.push_back(U'*');
  return out;
}

}  // namespace msgscan
