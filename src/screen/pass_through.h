#ifndef MSGSCAN_SCREEN_PASS_THROUGH_H_
#define MSGSCAN_SCREEN_PASS_THROUGH_H_

#include <string_view>

#include "screen/screen_writer.h"

namespace msgscan {

// Writes to a file or a pipe outside a UTF-8 locale: the bytes go through
// unchanged, the column follows the control bytes as the DOS screen did, a
// line end is 0x0D 0x0A, and the output goes out in large blocks.
class PassThrough : public ScreenWriter {
 public:
  explicit PassThrough(Console& console);

  void Write(std::string_view item) override;
  bool DrawsFields() const override { return false; }
  void WriteName(std::string_view name) override { Write(name); }
  // The fitted bytes of each column, as the log has them.
  // Nothing marks a line in a file or a pipe.
  void WriteRecord(std::span<const RecordColumn> columns,
                   std::string_view charset, bool bold) override;
  // Only the column: a file gets no escape sequence.
  void Clear() override { column_ = 1; }

 private:
  // Write, told whether `item` is known to hold no control byte, and how
  // many columns its characters take (its bytes, but for a column of a
  // message in UTF-8, which the log fits in cells).
  void Write(std::string_view item, bool plain, int columns);
  // Writes `byte` and moves the column as the DOS screen did.
  void PutRaw(unsigned char byte);
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_PASS_THROUGH_H_
