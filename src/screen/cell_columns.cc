#include "screen/cell_columns.h"

#include "screen/cells.h"
#include "screen/shown.h"
#include "screen/utf8.h"

namespace msgscan {

namespace {

// The bytes of the UTF-8 character that begins with `lead`, or 0 for a
// byte that begins none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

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
  chars_.clear();
  size_t at = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t begin = at;
    int32_t cells = 0;
    while (cells < kColumnWidths[i]) {
      if (at >= line.size()) return false;
      const size_t n = SequenceLength(static_cast<unsigned char>(line[at]));
      if (n == 0 || at + n > line.size()) return false;
      const std::string_view one = line.substr(at, n);
      chars_.clear();
      DecodeUtf8(one, chars_);
      if (chars_.size() != 1) return false;
      cells += ShownCellsOf(chars_[0], charsets_);
      at += n;
    }
    // A zero-width mark belongs to the character before it.
    while (at < line.size()) {
      const size_t n = SequenceLength(static_cast<unsigned char>(line[at]));
      if (n <= 1 || at + n > line.size()) break;
      chars_.clear();
      DecodeUtf8(line.substr(at, n), chars_);
      if (chars_.size() != 1 || ShownCellsOf(chars_[0], charsets_) != 0) break;
      at += n;
    }
    if (cells != kColumnWidths[i]) return false;
    columns[i] = line.substr(begin, at - begin);
  }
  return at == line.size();
}

}  // namespace msgscan
