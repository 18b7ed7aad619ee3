#ifndef MSGSCAN_SCREEN_CELL_CACHE_H_
#define MSGSCAN_SCREEN_CELL_CACHE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/charsets.h"

namespace msgscan {

// The character sets of `charsets`, with the cells of each character of the
// Basic Multilingual Plane asked of it once: a record's column asks for
// the cells of each of its characters several times. For one thread.
class CellCache : public Charsets {
 public:
  explicit CellCache(Charsets& charsets) : charsets_(charsets) {}

  std::unique_ptr<Converter> Open(const std::string& name) override {
    return charsets_.Open(name);
  }
  int CellWidth(char32_t cp) override;
  char32_t Lower(char32_t cp) override { return charsets_.Lower(cp); }

 private:
  static constexpr size_t kCached = 0x10000;
  static constexpr int8_t kUnknown = -128;

  Charsets& charsets_;
  // Made at the first character beyond ASCII.
  std::unique_ptr<int8_t[]> widths_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CELL_CACHE_H_
