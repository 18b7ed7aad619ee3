#ifndef MSGSCAN_SCREEN_TERMINAL_DRAWER_H_
#define MSGSCAN_SCREEN_TERMINAL_DRAWER_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"
#include "screen/charset.h"
#include "screen/screen_writer.h"
#include "screen/shown.h"

namespace msgscan {

// Draws what a terminal shows. Every byte is shown, never obeyed: no byte of
// an item moves the cursor, clears the screen or rings the bell. Characters
// are drawn in UTF-8 when `utf8`, and as "?" beyond ASCII otherwise; the
// column counts character cells. On a terminal each item is sent as soon as
// it is drawn. Under a UTF-8 locale it also writes output that goes to a
// file or a pipe, so that it reads as the terminal would show it: then the
// screen is never cleared and the bytes go out in large blocks.
class TerminalDrawer : public ScreenWriter {
 public:
  // `default_charset` (an iconv name) is what a message is shown in when it
  // says nothing of its own. `terminal`: the output is a terminal.
  TerminalDrawer(Console& console, bool terminal, bool utf8, Charsets& charsets,
                 const std::string& default_charset);

  // Each byte as its code page 437 character.
  void Write(std::string_view item) override;
  // UTF-8, with U+FFFD for a byte that is not, and control characters as
  // their glyphs.
  void WriteName(std::string_view name) override;
  void WriteRow(std::string_view row) override;
  // Each column decoded in the character set that the kludges and the
  // fields name, fitted to its width in cells.
  // On a terminal, `bold` draws the line in bold (the same cells).
  void WriteRecord(std::span<const RecordColumn> columns,
                   std::string_view charset, bool bold) override;
  void Clear() override;

 private:
  // Draws `chars` (as the terminal shows them) at the cursor under the fit
  // rule.
  void Draw(const std::u32string& chars);
  // The same for `chars` known to take `cells` cells (a fitted column).
  void Draw(const std::u32string& chars, int cells);
  // Draws printable ASCII `bytes`, a cell each, the same way.
  void DrawAscii(std::string_view bytes);

  // A column as it was last shown: the same field in the same character
  // set at the same width shows the same, and names and subjects come back
  // often in an area.
  struct ShownField {
    std::string charset;
    int32_t width = -1;
    std::string field;
    std::u32string shown;
    std::string utf8;  // `shown` as the terminal gets it
  };
  static constexpr size_t kShownFields = 64;

  // The column of `field` in `charset` fitted to `width`, as shown.
  const ShownField& ShowColumn(std::string_view charset, std::string_view field,
                               int32_t width);
  // Draws `column` (`width` cells) as Draw does: at once where it fits on
  // the line.
  void DrawColumn(const ShownField& column, int width);

  const bool terminal_;
  ShownText shown_;
  std::array<ShownField, kShownFields> shown_fields_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_TERMINAL_DRAWER_H_
