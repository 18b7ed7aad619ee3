// An item is first turned into the characters it shows as (decoded, control
// characters as their code page 437 glyphs), then drawn cell by cell.
#include "screen/terminal_drawer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "screen/cp437.h"
#include "screen/shown.h"
#include "screen/utf8.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

// The escapes that start and end a line drawn in bold.
constexpr char kBold[] = "\x1b[1m";
constexpr char kPlain[] = "\x1b[0m";

// Where a column is kept: from its length, width and first and last bytes,
// which tell most names and subjects apart; a clash only costs a decode.
size_t SlotOf(std::string_view field, int32_t width) {
  uint64_t head = 0, tail = 0;
  const size_t n = std::min<size_t>(field.size(), 8);
  if (n > 0) {
    std::memcpy(&head, field.data(), n);
    std::memcpy(&tail, field.data() + field.size() - n, n);
  }
  const uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^
                          (field.size() << 8) ^ static_cast<uint64_t>(width)) *
                         0xFF51AFD7ED558CCDULL;
  return static_cast<size_t>(mixed >> 32);
}

}  // namespace

TerminalDrawer::TerminalDrawer(Console& console, bool terminal, bool utf8,
                               Charsets& charsets,
                               const std::string& default_charset)
    : ScreenWriter(console),
      terminal_(terminal),
      shown_(utf8, charsets, default_charset) {}

void TerminalDrawer::Clear() {
  column_ = 1;
  if (!terminal_) return;
  pending_.append("\x1b[H\x1b[2J");
  Flush();
}

void TerminalDrawer::Write(std::string_view item) {
  if (IsPrintableAscii(item)) return DrawAscii(item);
  std::u32string& chars = shown_.Clear();
  for (char c : item) {
    chars.push_back(Cp437CodePoint(static_cast<unsigned char>(c)));
  }
  Draw(shown_.Shown());
}

void TerminalDrawer::WriteName(std::string_view name) {
  if (IsPrintableAscii(name)) return DrawAscii(name);
  DecodeUtf8(name, shown_.Clear());
  Draw(shown_.Shown());
}

void TerminalDrawer::WriteRow(std::string_view row) {
  if (column_ != 1) NewLine();
  if (IsPrintableAscii(row)) {
    pending_.append(row);
  } else {
    DecodeUtf8(row, shown_.Clear());
    for (char32_t c : shown_.Shown()) AppendUtf8(c, pending_);
  }
  EndLine();
}

void TerminalDrawer::WriteRecord(std::span<const RecordColumn> columns,
                                 std::string_view charset, bool bold) {
  // Only a terminal is marked; a file or a pipe reads as the log does.
  bold = bold && terminal_ && marks_;
  if (bold) pending_.append(kBold);
  // Printable ASCII reads the same in every character set, a byte a cell:
  // such a column shows as the log has it fitted. The others are decoded in
  // the character set chosen for the message.
  for (const RecordColumn& column : columns) {
    if (IsPrintableAscii(column.field)) {
      DrawAscii(column.fitted);
      continue;
    }
    DrawColumn(ShowColumn(charset, column.field, column.width), column.width);
  }
  if (bold) pending_.append(kPlain);
}

const TerminalDrawer::ShownField& TerminalDrawer::ShowColumn(
    std::string_view charset, std::string_view field, int32_t width) {
  const size_t at = SlotOf(field, width) % kShownFields;
  ShownField& kept = shown_fields_[at];
  if (kept.width != width || kept.field != field || kept.charset != charset) {
    shown_.Clear();
    shown_.Decode(charset, field);
    kept.shown = shown_.Column(width);
    kept.utf8.clear();
    for (char32_t c : kept.shown) AppendUtf8(c, kept.utf8);
    kept.charset = charset;
    kept.width = width;
    kept.field.assign(field);
  }
  return kept;
}

void TerminalDrawer::DrawColumn(const ShownField& column, int width) {
  FitItem(width);
  if (column_ - 1 + width > kScreenWidth) return Draw(column.shown, width);
  pending_.append(column.utf8);
  column_ += width;
  if (column_ > kScreenWidth) NewLine();
  FlushIfDue();
}

void TerminalDrawer::DrawAscii(std::string_view bytes) {
  const int cells = static_cast<int>(bytes.size());
  FitItem(cells);
  if (column_ - 1 + cells <= kScreenWidth) {
    pending_.append(bytes);
    column_ += cells;
    if (column_ > kScreenWidth) NewLine();
  } else {
    for (char c : bytes) {
      if (column_ > kScreenWidth) NewLine();
      pending_.push_back(c);
      ++column_;
    }
    if (column_ > kScreenWidth) NewLine();
  }
  FlushIfDue();
}

void TerminalDrawer::Draw(const std::u32string& chars) {
  int cells = 0;
  for (char32_t c : chars) cells += shown_.Cells(c);
  Draw(chars, cells);
}

void TerminalDrawer::Draw(const std::u32string& chars, int cells) {
  FitItem(cells);
  for (char32_t c : chars) {
    int w = shown_.Cells(c);
    if (column_ - 1 + w > kScreenWidth) NewLine();
    if (c < 0x80) {
      pending_.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(c, pending_);
    }
    column_ += w;
    if (column_ > kScreenWidth) NewLine();
  }
  FlushIfDue();
}

}  // namespace msgscan
