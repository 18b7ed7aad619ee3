/*
 * Turns a line of the log back into characters and appends them to the caller's string as UTF-8.
 * Show picks the path by length alone: a line as long as a record's columns is decoded and fitted
 * column by column, any other line as one piece. Both paths choose between UTF-8 and the default
 * character set, and share chars_ as scratch storage, so one LogView serves one call at a time.
 */
#include "scan/log_view.h"

#include <array>
#include <cstdint>

#include "scan/log_lines.h"
#include "screen/shown.h"
#include "screen/utf8.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr std::array<int32_t, 4> kWidths = {kSenderWidth, kAddresseeWidth,
                                            kDateWidth, kSubjectWidth};
// The line end is not counted, so a line must come without its CR and LF to be taken for a record.
constexpr size_t kRecordLine =
    kSenderWidth + kAddresseeWidth + kDateWidth + kSubjectWidth;

// A column without the character that its "*" cut, if it cut one.
std::string_view WithoutCutCharacter(std::string_view column) {
  if (column.empty() || column.back() != '*') return column;
  std::string_view body = column.substr(0, column.size() - 1);
  return body.substr(0, body.size() - CutCharacterAtEnd(body));
}

// Whether every column of a record line is UTF-8 (but for a cut character
// before its "*") and one of them holds a character beyond ASCII.
bool RecordIsUtf8(std::string_view line) {
  // One column that is neither ASCII nor UTF-8 puts the whole line in the default character set,
  // so its columns are never decoded in different ways.
  bool beyond_ascii = false;
  size_t at = 0;
  for (int32_t width : kWidths) {
    std::string_view column =
        WithoutCutCharacter(line.substr(at, static_cast<size_t>(width)));
    at += static_cast<size_t>(width);
    // ASCII bytes do not tell the two apart; a line of nothing else returns false.
    if (IsAscii(column)) continue;
    if (!IsMultibyteUtf8(column)) return false;
    beyond_ascii = true;
  }
  return beyond_ascii;
}

}  // namespace

LogView::LogView(bool utf8, Charsets& charsets,
                 const std::string& default_charset)
    : utf8_(utf8),
      charsets_(charsets),
      message_charsets_(charsets, default_charset) {}

void LogView::Show(std::string_view line, std::string& out) {
  if (line.size() == kRecordLine) return ShowRecord(line, out);
  chars_.clear();
  Decode(line, !IsAscii(line) && IsMultibyteUtf8(line));
  ToShown(chars_, utf8_, charsets_);
  Append(chars_, out);
}

void LogView::ShowRecord(std::string_view line, std::string& out) {
  const bool utf8_line = RecordIsUtf8(line);
  size_t at = 0;
  for (int32_t width : kWidths) {
    std::string_view column = line.substr(at, static_cast<size_t>(width));
    at += static_cast<size_t>(width);
    chars_.clear();
    if (utf8_line) {
      Decode(WithoutCutCharacter(column), true);
      // The "*" was taken off together with the partial character before it, so it is put back by
      // itself.
      if (column.back() == '*') chars_.push_back(U'*');
    } else {
      Decode(column, false);
    }
    Append(ShownColumn(chars_, width, utf8_, charsets_), out);
  }
}

void LogView::Decode(std::string_view bytes, bool utf8_line) {
  if (utf8_line) return DecodeUtf8(bytes, chars_);
  message_charsets_.Decode(message_charsets_.default_name(), bytes, chars_);
}

// The output is UTF-8 even when utf8_ is false: that flag acts earlier, in ToShown and
// ShownColumn.
void LogView::Append(const std::u32string& chars, std::string& out) {
  for (char32_t c : chars) AppendUtf8(c, out);
}

}  // namespace msgscan
