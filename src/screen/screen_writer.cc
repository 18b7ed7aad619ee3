#include "screen/screen_writer.h"

namespace msgscan {

void ScreenWriter::NewLine() {
  pending_.append(kReportLineEnd);
  column_ = 1;
}

void ScreenWriter::Flush() {
  if (pending_.empty()) return;
  if (carrier_ && carrier_->Take(pending_)) return;
  // Once the output is gone, the screen stays silent: the log still gets
  // every line.
  SendToConsole(pending_);
  pending_.clear();
}

void ScreenWriter::Send() {
  Flush();
  if (carrier_) carrier_->SendTaken();
  console_.Flush();
}

void ScreenWriter::FitItem(int width) {
  if (column_ != 1 && width > 0 && column_ - 1 + width > kScreenWidth) {
    NewLine();
  }
}

}  // namespace msgscan
