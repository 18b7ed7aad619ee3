#include "screen/log_view.h"

#include <array>
#include <cstdint>

#include "screen/utf8.h"
#include "text/layout.h"

namespace msgscan {

namespace {

// A column without the character that its "*" cut, if it cut one.
std::string_view WithoutCutCharacter(std::string_view column) {
  if (column.empty() || column.back() != '*') return column;
  std::string_view body = column.substr(0, column.size() - 1);
  return body.substr(0, body.size() - CutCharacterAtEnd(body));
}

// Whether the columns of a record line, each without a character its "*"
// cut, are UTF-8.
bool RecordIsUtf8(std::string_view line) {
  std::array<std::string_view, kColumnWidths.size()> columns;
  size_t at = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t width = static_cast<size_t>(kColumnWidths[i]);
    columns[i] = WithoutCutCharacter(line.substr(at, width));
    at += width;
  }
  return PiecesAreUtf8(columns);
}

}  // namespace

LogView::LogView(bool utf8, Charsets& charsets,
                 const std::string& default_charset)
    : shown_(utf8, charsets, default_charset), cells_(charsets) {}

void LogView::Show(std::string_view line, std::string& out) {
  if (line.size() == kRecordLineLength) return ShowRecord(line, out);
  if (line.size() > kRecordLineLength && cells_.Split(line, columns_)) {
    return ShowCellRecord(out);
  }
  shown_.Clear();
  Decode(line, shown_.message_charsets().ChooseForText(line));
  Append(shown_.Shown(), out);
}

void LogView::ShowRecord(std::string_view line, std::string& out) {
  const bool utf8_line = RecordIsUtf8(line);
  // A line says nothing of its character set: it is guessed from the
  // line's own bytes, as a message's is, unless the sysop set one.
  const std::string charset =
      utf8_line ? std::string(kUtf8)
                : shown_.message_charsets().ChooseForText(line);
  size_t at = 0;
  for (int32_t width : kColumnWidths) {
    std::string_view column = line.substr(at, static_cast<size_t>(width));
    at += static_cast<size_t>(width);
    std::u32string& chars = shown_.Clear();
    if (utf8_line) {
      Decode(WithoutCutCharacter(column), charset);
      if (column.back() == '*') chars.push_back(U'*');
    } else {
      Decode(column, charset);
    }
    Append(shown_.Column(width), out);
  }
}

void LogView::ShowCellRecord(std::string& out) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    shown_.Clear();
    Decode(columns_[i], kUtf8);
    Append(shown_.Column(kColumnWidths[i]), out);
  }
}

void LogView::Decode(std::string_view bytes, const std::string& charset) {
  shown_.Decode(charset, bytes);
}

void LogView::Append(const std::u32string& chars, std::string& out) {
  for (char32_t c : chars) AppendUtf8(c, out);
}

}  // namespace msgscan
