#ifndef MSGSCAN_SCREEN_SCREEN_H_
#define MSGSCAN_SCREEN_SCREEN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/charsets.h"
#include "platform/console.h"
#include "screen/charset.h"
#include "text/text.h"

namespace msgscan {

inline constexpr int kScreenWidth = 80;

// The screen writer: writes items at a cursor on an 80-column line.
//
// On a terminal every byte is shown, never obeyed: no byte of an item moves
// the cursor, clears the screen or rings the bell. Characters are drawn in
// UTF-8 when `utf8`, and as "?" beyond ASCII otherwise; the column counts
// character cells. When the output is a file or a pipe, bytes go through
// unchanged, the column follows the control bytes as the DOS screen did, and
// a line end is 0x0D 0x0A.
class Screen {
 public:
  // `default_charset` (an iconv name) is what a message is shown in when it
  // says nothing of its own.
  Screen(Console& console, bool utf8, Charsets& charsets = SystemCharsets(),
         const std::string& default_charset = kDefaultCharset);
  ~Screen();

  // Clears the screen and puts the cursor at the top left (on a terminal).
  void Clear();
  // Writes `item` at the cursor, first ending the line when the cursor is not
  // in column 1 and the item would not fit in the rest of it. On a terminal
  // each byte is drawn as its code page 437 character.
  void Write(const Text& item);
  // Like Write, for a file name: on a terminal it is drawn as UTF-8, with
  // U+FFFD for a byte that is not, and control characters as their glyphs.
  void WriteName(const Text& item);
  void EndLine();
  // Sends what is held back. Output to a file or pipe is collected in large
  // blocks; on a terminal every item is sent at once.
  void Flush();
  // Takes the cursor as standing in column 1 (after another program wrote).
  void ResetColumn() { column_ = 1; }

  int column() const { return column_; }
  bool terminal() const { return terminal_; }

  // A record line. A message's character set is known only once its text
  // has been read, so on a terminal its columns are held from BeginRecord
  // until DrawRecord and then shown in the character set that `kludges` and
  // the fields name. Any other output draws what is held first. Redirected,
  // each column's fitted bytes are written at once. `kludges` must stay
  // alive as long as the screen.
  void BeginRecord(const CharsetKludges& kludges);
  // A column of the record: the field's own bytes, and the same fitted to
  // `width` bytes as the log has it.
  void RecordColumn(const Text& field, std::string_view fitted, int32_t width);
  void EndRecordLine();
  void DrawRecord() {
    if (holding_) DrawHeld();
  }

 private:
  struct HeldColumn {
    std::string bytes;
    int32_t width = 0;
  };

  void DrawHeld();
  // Writes what is pending to the console.
  void WritePending();
  // Turns decoded code points into what the terminal shows, in place.
  void ToShown(std::u32string& chars);
  int Cells(char32_t c);
  // Draws `chars` (made by ToShown) at the cursor under the fit rule.
  void DrawItem(const std::u32string& chars);
  void WriteRedirected(std::string_view item);
  void PutRaw(unsigned char byte);
  void Send(std::string_view bytes);
  void FlushIfDue();

  Console& console_;
  const bool terminal_;
  const bool utf8_;
  Charsets& charsets_;
  MessageCharsets message_charsets_;
  int column_ = 1;
  std::string pending_;

  const CharsetKludges* kludges_ = nullptr;
  bool holding_ = false;
  std::vector<HeldColumn> held_;
  size_t held_count_ = 0;
  bool held_line_end_ = false;
  std::u32string chars_;  // reused for every item drawn
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SCREEN_H_
