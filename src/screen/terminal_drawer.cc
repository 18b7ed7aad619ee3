// An item is first turned into the characters it shows as (decoded, control
// characters as their code page 437 glyphs), then drawn cell by cell.
#include "screen/terminal_drawer.h"

#include <vector>

#include "screen/cp437.h"
#include "screen/shown.h"
#include "screen/utf8.h"

namespace msgscan {

TerminalDrawer::TerminalDrawer(Console& console, bool terminal, bool utf8,
                               Charsets& charsets,
                               const std::string& default_charset)
    : ScreenWriter(console, terminal ? 0 : kRedirectedBlock),
      terminal_(terminal),
      utf8_(utf8),
      charsets_(charsets),
      message_charsets_(charsets, default_charset) {}

void TerminalDrawer::Clear() {
  column_ = 1;
  if (!terminal_) return;
  pending_.append("\x1b[H\x1b[2J");
  Flush();
}

void TerminalDrawer::Write(std::string_view item) {
  chars_.clear();
  for (char c : item) {
    chars_.push_back(Cp437CodePoint(static_cast<unsigned char>(c)));
  }
  ToShown(chars_);
  Draw(chars_);
}

void TerminalDrawer::WriteName(std::string_view name) {
  chars_.clear();
  DecodeUtf8(name, chars_);
  ToShown(chars_);
  Draw(chars_);
}

void TerminalDrawer::WriteRecord(std::span<const RecordColumn> columns,
                                 const CharsetKludges& kludges) {
  std::vector<std::string_view> fields;
  for (const RecordColumn& column : columns) fields.push_back(column.field);
  const std::string charset = message_charsets_.Choose(kludges, fields);
  for (const RecordColumn& column : columns) {
    chars_.clear();
    message_charsets_.Decode(charset, column.field, chars_);
    Draw(ShownColumn(chars_, column.width, utf8_, charsets_));
  }
}

void TerminalDrawer::ToShown(std::u32string& chars) {
  msgscan::ToShown(chars, utf8_, charsets_);
}

int TerminalDrawer::Cells(char32_t c) { return CellsOf(c, utf8_, charsets_); }

void TerminalDrawer::Draw(const std::u32string& chars) {
  int cells = 0;
  for (char32_t c : chars) cells += Cells(c);
  FitItem(cells);
  for (char32_t c : chars) {
    int w = Cells(c);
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
