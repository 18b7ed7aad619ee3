#include "scan/line_writer.h"

#include <algorithm>

#include "screen/utf8.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// The fields of `message` in the order their columns are written.
std::array<std::string_view, 4> InColumnOrder(const Message& message) {
  return {message.from, message.to, message.date, message.subject};
}

}  // namespace

bool FieldsArePrintable(const Message& message) {
  return IsPrintableAscii(message.from) && IsPrintableAscii(message.to) &&
         IsPrintableAscii(message.date) && IsPrintableAscii(message.subject);
}

LineWriter::LineWriter(Screen& screen, LogWriter* log, Charsets* charsets)
    : screen_(screen), log_(log) {
  if (charsets) cells_.emplace(*charsets);
}

bool LineWriter::FitsInCells(const Message& message) const {
  if (!cells_ || message.charset != kUtf8) return false;
  const std::array<std::string_view, 4> fields = InColumnOrder(message);
  return FirstHighByteBeginsUtf8(fields) && PiecesAreUtf8(fields);
}

std::span<const RecordColumn> LineWriter::Columns(const Message& message) {
  in_cells_ = false;
  return Fit(message);
}

std::span<const RecordColumn> LineWriter::Fit(const Message& message) {
  const std::array<std::string_view, 4> fields = InColumnOrder(message);
  for (size_t i = 0; i < fields.size(); ++i) {
    RecordColumn& column = columns_[i];
    const std::string_view field = fields[i];
    const int32_t width = kColumnWidths[i];
    column.field.assign(field);
    column.width = width;
    if (in_cells_) {
      cells_->FitInto(field, width, column.fitted);
      MaskLineEnds(column.fitted);
      column.plain = !HasControlByte(column.fitted);
      continue;
    }
    FitColumnInto(field, width, column.fitted);
    // The fitted column holds the field's bytes that it keeps, and spaces
    // or "*": those bytes are looked at where they lie.
    const size_t kept = field.size() > static_cast<size_t>(width)
                            ? static_cast<size_t>(std::max(width - 1, 0))
                            : field.size();
    column.plain = !HasControlByte(field.substr(0, kept));
    if (!column.plain) {
      MaskLineEnds(column.fitted);
      column.plain = !HasControlByte(column.fitted);
    }
  }
  fitted_ = true;
  return columns_;
}

void LineWriter::WriteHeader(const CivilTime& time, bool hold_on_screen,
                             bool hold_in_log) {
  const Text line = Text(kTitle) + BuildStamp(time);
  if (hold_on_screen) {
    screen_.HoldBack(std::string(line.view()), false);
  } else {
    screen_.Write(line);
    screen_.EndLine();
  }
  if (!log_) return;
  if (hold_in_log) {
    log_header_.assign(line.view());
    log_header_.append(kReportLineEnd);
  } else {
    log_->Write(line.view());
    log_->EndLine();
  }
}

void LineWriter::LogHeader() {
  if (log_header_.empty()) return;
  StepScope step(kStepWriteColumn);
  log_->Write(log_header_);
  log_header_.clear();
}

void LineWriter::LogLine() {
  const std::string_view line(line_.data(), line_.size());
  if (!log_->WouldWrite(line.size())) {
    log_->Write(line);
    written_ = columns_.size();
    return;
  }
  size_t at = 0;
  {
    StepScope step(kStepWriteColumn);
    for (int32_t width : kColumnWidths) {
      log_->Write(line.substr(at, static_cast<size_t>(width)));
      at += static_cast<size_t>(width);
      ++written_;
    }
  }
  log_->EndLine();
}

void LineWriter::LogColumns(size_t count, bool end) {
  {
    StepScope step(kStepWriteColumn);
    for (size_t i = 0; i < count; ++i) {
      log_->Write(columns_[i].fitted);
      ++written_;
    }
  }
  if (end) log_->EndLine();
}

void LineWriter::Show(size_t count, bool end, std::string_view charset,
                      bool bold, bool as_is) {
  if (as_is) {
    screen_.WriteLineAsIs(std::string_view(line_.data(), line_.size()));
    return;
  }
  screen_.WriteRecord(std::span(columns_.data(), count), charset, bold);
  if (end) screen_.EndLine();
}

void LineWriter::Write(const Message& message, LineTargets targets) {
  // The line ends under the date's step, as the columns leave it.
  MarkStep(kStepDate);
  // Fitted whole when no kept byte is a control byte and the columns are
  // fitted in bytes. Fields of ASCII are fitted alike in bytes and in
  // cells: most are, and need no look at their character set.
  in_cells_ = !message.ascii && FitsInCells(message);
  const bool whole = !in_cells_ && FitRecordLine(message, line_);
  // Shown as the log has it where the screen shows the log's bytes, or the
  // fields are printable ASCII, which reads the same in every character
  // set.
  const bool as_is = whole && !targets.bold &&
                     (!screen_.DrawsFields() || FieldsArePrintable(message));
  fitted_ = false;
  // The log's bytes come from the columns where the line is not fitted
  // whole; the screen's, where it is not shown as it stands.
  if (!whole) Fit(message);
  written_ = 0;
  if (targets.log && log_) {
    try {
      LogHeader();
      if (whole) {
        LogLine();
      } else {
        LogColumns(columns_.size(), true);
      }
    } catch (...) {
      // What the screen showed when the write failed: the columns up to
      // the failed one, the line end once the columns were all written.
      if (targets.screen) {
        if (!fitted_) Fit(message);
        Show(std::min(written_ + 1, columns_.size()),
             written_ == columns_.size(), message.charset, targets.bold, false);
      }
      throw;
    }
  }
  if (!targets.screen) return;
  const bool at_once = as_is && screen_.MayWriteAsIs(kRecordLineLength);
  if (!at_once && !fitted_) Fit(message);
  Show(columns_.size(), true, message.charset, targets.bold, at_once);
}

void LineWriter::WriteCut(const Message& message, bool log) {
  if (message.fields >= 4) {
    try {
      Write(message, LineTargets{.log = log});
    } catch (const RunError&) {
      // The read's failure is the one to report.
    }
    return;
  }
  // The sender's and the addressee's columns come before the subject's and
  // the date's: only they can have been written.
  const size_t count = static_cast<size_t>(std::min(message.fields, 2));
  if (count == 0) return;
  in_cells_ = FitsInCells(message);
  Fit(message);
  if (log && log_) {
    try {
      LogHeader();
      LogColumns(count, false);
    } catch (const RunError&) {
      // The read's failure is the one to report.
    }
  }
  screen_.WriteRecord(std::span(columns_.data(), count), message.charset,
                      false);
}

}  // namespace msgscan
