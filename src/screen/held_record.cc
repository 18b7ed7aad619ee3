#include "screen/held_record.h"

#include <cstring>
#include <span>
#include <string>

namespace msgscan {

namespace {

// `to` becomes `bytes`, in the storage it has: the columns are short and of
// the same size from one record to the next.
void CopyInto(std::string& to, std::string_view bytes) {
  to.resize(bytes.size());
  if (!bytes.empty()) std::memcpy(to.data(), bytes.data(), bytes.size());
}

}  // namespace

void HeldRecord::Begin(bool may_drop) {
  drawing_ = may_drop ? nullptr : at_once_;
  holding_ = drawing_ == nullptr;
  count_ = 0;
  line_end_ = false;
  bold_ = false;
}

void HeldRecord::Column(std::string_view field, std::string_view fitted,
                        int32_t width, bool plain) {
  if (drawing_) return drawing_->WriteFitted(fitted, plain);
  if (columns_.size() <= count_) columns_.resize(count_ + 1);
  RecordColumn& column = columns_[count_++];
  if (!at_once_) CopyInto(column.field, field);
  CopyInto(column.fitted, fitted);
  column.width = width;
  column.plain = plain;
}

void HeldRecord::EndLine() {
  if (drawing_) return drawing_->EndLine();
  line_end_ = true;
}

void HeldRecord::Draw(Screen& screen, const CharsetKludges& kludges) {
  if (!holding_) return;
  holding_ = false;
  screen.WriteRecord(std::span(columns_.data(), count_), kludges, bold_);
  if (line_end_) screen.EndLine();
}

}  // namespace msgscan
