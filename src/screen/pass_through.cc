#include "screen/pass_through.h"

#include <cstdint>
#include <cstring>

namespace msgscan {

namespace {

constexpr int kTabStop = 8;

// Bytes that do more to the column than advance it by one.
constexpr bool MovesTheCursor(unsigned char byte) {
  return byte == 0x07 || (byte >= 0x09 && byte <= 0x0D) ||
         (byte >= 0x1C && byte <= 0x1F);
}

// Whether `bytes` holds no byte that moves the cursor, looked at eight bytes
// at a time: most fields hold no control byte at all.
bool OnlyCharacters(std::string_view bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // A byte below 0x20 sets its high bit here; look closer only then.
  auto clean = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return ((word - 0x20 * kOnes) & ~word & kHigh) == 0;
  };
  size_t i = 0;
  if (bytes.size() >= 8) {
    while (i + 8 <= bytes.size() && clean(i)) i += 8;
    if (i + 8 > bytes.size() && clean(bytes.size() - 8)) return true;
  }
  for (; i < bytes.size(); ++i) {
    if (MovesTheCursor(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

PassThrough::PassThrough(Console& console)
    : ScreenWriter(console, kRedirectedBlock) {}

void PassThrough::Write(std::string_view item) {
  FitItem(static_cast<int>(item.size()));
  if (OnlyCharacters(item)) {
    // Nothing but characters: one move of the column.
    pending_.append(item);
    column_ += static_cast<int>(item.size());
  } else {
    for (char c : item) PutRaw(static_cast<unsigned char>(c));
  }
  FlushIfDue();
}

void PassThrough::WriteRecord(std::span<const RecordColumn> columns,
                              const CharsetKludges&) {
  for (const RecordColumn& column : columns) Write(column.fitted);
}

void PassThrough::PutRaw(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  switch (byte) {
    case 0x07:
    case 0x1E:
    case 0x1F:
      return;
    case 0x09:
      column_ += kTabStop - (column_ - 1) % kTabStop;
      return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
      column_ = 1;
      return;
    case 0x1D:
      if (column_ > 1) --column_;
      return;
  }
  ++column_;
}

}  // namespace msgscan
