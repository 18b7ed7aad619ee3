/*
 * Keeps one byte per character below U+10000, filled in as each is first asked for; higher
 * characters go straight to the wrapped set.
 */
#include "screen/cell_cache.h"

#include <algorithm>

namespace msgscan {

int CellCache::CellWidth(char32_t cp) {
  if (cp >= kCached) return charsets_.CellWidth(cp);
  if (!widths_) {
    widths_ = std::make_unique_for_overwrite<int8_t[]>(kCached);
    std::fill_n(widths_.get(), kCached, kUnknown);
  }
  int8_t& width = widths_[cp];
  if (width == kUnknown) width = static_cast<int8_t>(charsets_.CellWidth(cp));
  return width;
}

}  // namespace msgscan
