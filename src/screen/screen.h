#ifndef MSGSCAN_SCREEN_SCREEN_H_
#define MSGSCAN_SCREEN_SCREEN_H_

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"
#include "platform/console.h"
#include "screen/charset.h"
#include "screen/screen_writer.h"
#include "text/text.h"

namespace msgscan {

// Whether a terminal of type `term` (the value of TERM) can be cleared:
// not a "dumb" one, nor one of no type at all.
bool TerminalCanClear(const std::optional<std::string>& term);

// The screen writer: writes items at a cursor on an 80-column line, through
// the terminal drawer when the output is a terminal, or a file or a pipe
// under a UTF-8 locale, and through the pass-through writer otherwise.
class Screen {
 public:
  // `utf8`: the locale's character set is UTF-8. `default_charset` (an iconv
  // name) is what a message is shown in when it says nothing of its own.
  Screen(Console& console, bool utf8, Charsets& charsets = SystemCharsets(),
         const std::string& default_charset = kDefaultCharset);
  // Sends what is held; a failure here (no memory as the run unwinds) is
  // passed over: the run's own is the one reported.
  ~Screen() {
    try {
      Flush();
    } catch (...) {
      // Nothing may leave a destructor.
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Clears the screen and puts the cursor at the top left (on a terminal).
  void Clear() { writer_->Clear(); }
  // Holds back a line (shown as Write shows an item, or as WriteRow shows a
  // `row`) until something else is written, when the lines held back go
  // first: a quiet run shows an area's title and header only above what it
  // has to show.
  void HoldBack(std::string line, bool row) {
    held_back_.push_back({std::move(line), row});
  }
  // Lets go of the lines held back, showing nothing.
  void DropHeldBack() { held_back_.clear(); }
  // Writes `item` at the cursor, first ending the line when the cursor is not
  // in column 1 and the item would not fit in the rest of it. On a terminal
  // each byte is drawn as its code page 437 character.
  void Write(const Text& item) { WriteItem(item.view()); }
  void WriteItem(std::string_view item) {
    ShowHeldBack();
    writer_->Write(item);
  }
  // Like Write, for a file name: on a terminal it is drawn as UTF-8, with
  // U+FFFD for a byte that is not, and control characters as their glyphs.
  void WriteName(std::string_view item) {
    ShowHeldBack();
    writer_->WriteName(item);
  }
  // A line of the program's own on a line of its own, never broken however
  // wide it is: a row of a table (see ScreenWriter::WriteRow).
  void WriteRow(std::string_view row) {
    ShowHeldBack();
    writer_->WriteRow(row);
  }
  // The columns of a record line, shown in the character set that
  // `kludges` and the fields name (on a terminal).
  void WriteRecord(std::span<const RecordColumn> columns,
                   std::string_view charset, bool bold = false) {
    ShowHeldBack();
    writer_->WriteRecord(columns, charset, bold);
  }
  // Whether a terminal may be sent the escapes that mark a line.
  void AllowMarks(bool allowed) { writer_->AllowMarks(allowed); }
  // Whether WriteRecord draws the fields themselves, or only the columns
  // as the log has them (the pass-through writer).
  bool DrawsFields() const { return writer_->DrawsFields(); }
  void EndLine() {
    ShowHeldBack();
    writer_->EndLine();
  }
  // A record line as the log has it, whole (see ScreenWriter::MayWriteAsIs
  // and WriteLineAsIs). What is held back goes first.
  bool MayWriteAsIs(size_t length) {
    ShowHeldBack();
    return writer_->MayWriteAsIs(length);
  }
  void WriteLineAsIs(std::string_view line) { writer_->WriteLineAsIs(line); }
  // Sends what is held back. Output to a file or pipe is collected in large
  // blocks, and so is a terminal's, which gets them at least every 50 ms.
  void Flush() { writer_->Send(); }
  // Whether what was sent did not all reach the output (it went away, or
  // failed).
  bool OutputGone() const { return writer_->gone(); }
  // Takes the cursor as standing in column 1 (after another program wrote).
  void ResetColumn() { writer_->ResetColumn(); }

  int column() const { return writer_->column(); }

 private:
  struct HeldLine {
    std::string line;
    bool row;
  };
  void ShowHeldBack() {
    if (!held_back_.empty()) ShowHeldBackNow();
  }
  void ShowHeldBackNow();

  std::unique_ptr<ScreenWriter> writer_;
  std::vector<HeldLine> held_back_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_SCREEN_H_
