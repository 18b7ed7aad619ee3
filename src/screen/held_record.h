#ifndef MSGSCAN_SCREEN_HELD_RECORD_H_
#define MSGSCAN_SCREEN_HELD_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "screen/charset.h"
#include "screen/screen.h"
#include "text/text.h"

namespace msgscan {

// A record line on its way to the screen. A message's character set is
// known only once its text has been read, so its columns and its line end
// are held from Begin until Draw. Nothing else may be written to the
// screen while a record is held: whoever writes next draws it first.
class HeldRecord {
 public:
  // Where the screen shows the log's bytes (it does not draw the fields),
  // and nothing else looks at the fields: a record that cannot be dropped
  // goes to `screen` as it comes, the same bytes as when held, and a held
  // one keeps only the columns as the log has them. Null (the default) to
  // hold every record whole.
  void DrawAtOnce(Screen* screen) { at_once_ = screen; }
  // Starts holding a new record line; `may_drop` when it may turn out not
  // to be shown.
  void Begin(bool may_drop = true);
  // A column of the record: the field's own bytes, and the same fitted to
  // `width` bytes as the log has them; `plain` when those hold no control
  // byte.
  void Column(std::string_view field, std::string_view fitted, int32_t width,
              bool plain = false);
  void EndLine();
  // Shows what is held, if anything, in the character set that `kludges`
  // (what the record's text said) and the fields name.
  void Draw(Screen& screen, const CharsetKludges& kludges);
  // Lets go of what is held, showing nothing.
  void Drop() { holding_ = false; }
  // Draws the line held in bold, for mail to the sysop.
  void Mark() { bold_ = true; }
  bool marked() const { return bold_; }
  // The columns held so far.
  std::span<const RecordColumn> columns() const {
    return std::span(columns_.data(), count_);
  }

 private:
  bool holding_ = false;
  Screen* at_once_ = nullptr;
  Screen* drawing_ = nullptr;          // where this record goes as it comes
  std::vector<RecordColumn> columns_;  // kept to reuse their storage
  size_t count_ = 0;
  bool line_end_ = false;
  bool bold_ = false;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_HELD_RECORD_H_
