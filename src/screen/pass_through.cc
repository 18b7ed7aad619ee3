#include "screen/pass_through.h"

#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr int kTabStop = 8;

// Bytes that do more to the column than advance it by one.
constexpr bool MovesTheCursor(unsigned char byte) {
  return byte == 0x07 || (byte >= 0x09 && byte <= 0x0D) ||
         (byte >= 0x1C && byte <= 0x1F);
}

// Whether `bytes` holds no byte that moves the cursor: most fields hold no
// control byte at all.
bool OnlyCharacters(std::string_view bytes) {
  if (!HasControlByte(bytes)) return true;
  for (char c : bytes) {
    if (MovesTheCursor(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

PassThrough::PassThrough(Console& console) : ScreenWriter(console) {}

void PassThrough::Write(std::string_view item) {
  Write(item, false, static_cast<int>(item.size()));
}

void PassThrough::Write(std::string_view item, bool plain, int columns) {
  FitItem(columns);
  if (plain || OnlyCharacters(item)) {
    // Nothing but characters: one move of the column.
    pending_.append(item);
    column_ += columns;
  } else {
    for (char c : item) PutRaw(static_cast<unsigned char>(c));
  }
  FlushIfDue();
}

void PassThrough::WriteRecord(std::span<const RecordColumn> columns,
                              std::string_view, bool) {
  for (const RecordColumn& column : columns) {
    Write(column.fitted, column.plain, column.width);
  }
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
