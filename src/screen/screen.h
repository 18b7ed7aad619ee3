#ifndef MSGSCAN_SCREEN_SCREEN_H_
#define MSGSCAN_SCREEN_SCREEN_H_

#include <cstddef>
#include <string>

#include "platform/console.h"
#include "text/text.h"

namespace msgscan {

inline constexpr int kScreenWidth = 80;

// The screen writer: writes items at a cursor on an 80-column line.
//
// On a terminal, the control bytes that the DOS screen obeyed (bell, tab,
// line feed, carriage return, home, clear, the four cursor moves) act through
// standard terminal sequences, and every other byte is drawn as its code page
// 437 character: in UTF-8 when `utf8`, as "?" otherwise. No byte of an item
// reaches a terminal raw. When the output is a file or a pipe, bytes go
// through unchanged and a line end is 0x0D 0x0A.
class Screen {
 public:
  Screen(Console& console, bool utf8);
  ~Screen();

  // Clears the screen and puts the cursor at the top left (on a terminal).
  void Clear();
  // Writes `item` at the cursor, first ending the line when the cursor is not
  // in column 1 and the item would not fit in the rest of it.
  void Write(const Text& item);
  // Like Write, but on a terminal the control bytes too are drawn as
  // characters: for names, which must show as they are.
  void WriteShown(const Text& item);
  void EndLine();
  // Sends what is held back. Output to a file or pipe is collected in large
  // blocks; on a terminal every item is sent at once.
  void Flush();
  // Takes the cursor as standing in column 1 (after another program wrote).
  void ResetColumn() { column_ = 1; }

  int column() const { return column_; }

 private:
  void WriteItem(const Text& item, bool controls_act);
  void PutTerminal(unsigned char byte, bool controls_act);
  void PutRaw(unsigned char byte);
  void Advance();
  void Send(std::string_view bytes);

  Console& console_;
  const bool terminal_;
  const bool utf8_;
  int column_ = 1;
  std::string pending_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SCREEN_H_
