#include "screen/screen_writer.h"

namespace msgscan {

void ScreenWriter::NewLine() {
  pending_.append(kReportLineEnd);
  column_ = 1;
}

void ScreenWriter::Flush() {
  if (pending_.empty()) return;
  // Once the output is gone, the screen stays silent: the log still gets
  // every line.
  if (!console_.WriteBlock(pending_)) gone_ = true;
  pending_.clear();
  // The console may have taken the storage with the bytes; what it gives
  // back has the room it set aside.
  if (pending_.capacity() < block_) pending_.reserve(block_ + kLineRoom);
}

void ScreenWriter::Send() {
  Flush();
  console_.Flush();
}

void ScreenWriter::FitItem(int width) {
  if (column_ != 1 && width > 0 && column_ - 1 + width > kScreenWidth) {
    NewLine();
  }
}

}  // namespace msgscan
