/*
 * Keeps the column in step with the line ends it adds.
 */
#include "screen/screen_writer.h"

namespace msgscan {

void ScreenWriter::NewLine() {
  pending_.append(kReportLineEnd);
  column_ = 1;
}

void ScreenWriter::FitItem(int width) {
  // From column 11, 70 cells still fit; 71 end the line first.
  if (column_ != 1 && width > 0 && column_ - 1 + width > kScreenWidth) {
    NewLine();
  }
}

}  // namespace msgscan
