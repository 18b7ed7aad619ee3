#include "screen/held_record.h"

#include <span>

namespace msgscan {

void HeldRecord::Begin() {
  holding_ = true;
  count_ = 0;
  line_end_ = false;
  bold_ = false;
}

void HeldRecord::Column(const Text& field, std::string_view fitted,
                        int32_t width, bool plain) {
  if (columns_.size() <= count_) columns_.resize(count_ + 1);
  RecordColumn& column = columns_[count_++];
  if (keep_fields_) column.field.assign(field.view());
  column.fitted.assign(fitted);
  column.width = width;
  column.plain = plain;
}

void HeldRecord::Draw(Screen& screen, const CharsetKludges& kludges) {
  if (!holding_) return;
  holding_ = false;
  screen.WriteRecord(std::span(columns_.data(), count_), kludges, bold_);
  if (line_end_) screen.EndLine();
}

}  // namespace msgscan
