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
  const std::array<std::string_view, 4> fields = InColumnOrder(message);
  for (size_t i = 0; i < fields.size(); ++i) {
    fields_[i] = RecordColumn{.field = fields[i],
                              .fitted = {},
                              .width = kColumnWidths[i],
                              .plain = false};
  }
  return fields_;
}

void LineWriter::Fit(const Message& message) {
  FittedLine& line = line_;
  message_ = &message;
  line.in_cells = !message.ascii && FitsInCells(message);
  line.whole = !line.in_cells && FitRecordLine(message, whole_);
  line.spans = false;
  if (line.whole) {
    // Its spans are the columns' widths, taken when they are asked for:
    // most such lines go out whole.
    line.bytes = std::string_view(whole_.data(), whole_.size());
    return;
  }
  const std::array<std::string_view, 4> fields = InColumnOrder(message);
  std::array<bool, 4> plain{};
  std::array<size_t, 4> sizes{};
  built_.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    const int32_t width = kColumnWidths[i];
    if (line.in_cells) {
      cells_->FitInto(field, width, column_);
      MaskLineEnds(column_);
      plain[i] = !HasControlByte(column_);
    } else {
      FitColumnInto(field, width, column_);
      // The fitted column holds the field's bytes that it keeps, and
      // spaces or "*": those bytes are looked at where they lie.
      const size_t kept = field.size() > static_cast<size_t>(width)
                              ? static_cast<size_t>(std::max(width - 1, 0))
                              : field.size();
      plain[i] = !HasControlByte(field.substr(0, kept));
      if (!plain[i]) {
        MaskLineEnds(column_);
        plain[i] = !HasControlByte(column_);
      }
    }
    built_ += column_;
    sizes[i] = column_.size();
  }
  built_ += kReportLineEnd;
  line.bytes = built_;
  // The spans are taken once the bytes are all in place.
  size_t at = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    line.columns[i] = RecordColumn{.field = fields[i],
                                   .fitted = line.bytes.substr(at, sizes[i]),
                                   .width = kColumnWidths[i],
                                   .plain = plain[i]};
    at += sizes[i];
  }
  line.spans = true;
}

std::span<const RecordColumn> LineWriter::Spans() {
  FittedLine& line = line_;
  if (!line.spans) {
    const std::array<std::string_view, 4> fields = InColumnOrder(*message_);
    size_t at = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const size_t width = static_cast<size_t>(kColumnWidths[i]);
      line.columns[i] = RecordColumn{
          .field = fields[i],
          .fitted = std::string_view(line.bytes.data() + at, width),
          .width = kColumnWidths[i],
          .plain = true};
      at += width;
    }
    line.spans = true;
  }
  return line.columns;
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
  InStep(kStepWriteColumn, [&] { log_->Write(log_header_, kStepWriteColumn); });
  log_header_.clear();
}

void LineWriter::LogLine() {
  // A line that fills no buffer goes in at once: no write can fail in it.
  if (!log_->WouldWrite(line_.bytes.size())) {
    log_->Write(line_.bytes, kStepDate);
    written_ = line_.columns.size();
    return;
  }
  LogColumns(line_.columns.size(), true);
}

void LineWriter::LogColumns(size_t count, bool end) {
  InStep(kStepWriteColumn, [&] {
    // A line fitted whole has columns of their widths.
    const char* at = line_.bytes.data();
    for (size_t i = 0; i < count; ++i) {
      const std::string_view fitted =
          line_.spans
              ? line_.columns[i].fitted
              : std::string_view(at, static_cast<size_t>(kColumnWidths[i]));
      log_->Write(fitted, kStepWriteColumn);
      at += fitted.size();
      ++written_;
    }
  });
  if (end) log_->EndLine(kStepDate);
}

void LineWriter::Show(size_t count, bool end, std::string_view charset,
                      bool bold, bool as_is) {
  if (as_is) {
    screen_.WriteLineAsIs(line_.bytes);
    return;
  }
  screen_.WriteRecord(Spans().first(count), charset, bold);
  if (end) screen_.EndLine();
}

void LineWriter::Write(const Message& message, LineTargets targets) {
  // The line ends under the date's step, as the columns leave it.
  InStep(kStepDate, [&] { WriteLine(message, targets); });
}

void LineWriter::WriteLine(const Message& message, LineTargets targets) {
  Fit(message);
  // Shown as the log has it where the screen shows the log's bytes, or the
  // fields are printable ASCII, which reads the same in every character
  // set.
  const bool as_is = line_.whole && !targets.bold &&
                     (!screen_.DrawsFields() || FieldsArePrintable(message));
  const size_t columns = line_.columns.size();
  written_ = 0;
  if (targets.log && log_) {
    try {
      LogHeader();
      LogLine();
    } catch (...) {
      // What the screen showed when the write failed: the columns up to
      // the failed one, the line end once the columns were all written.
      if (targets.screen) {
        Show(std::min(written_ + 1, columns), written_ == columns,
             message.charset, targets.bold, false);
      }
      throw;
    }
  }
  if (!targets.screen) return;
  const bool at_once = as_is && screen_.MayWriteAsIs(kRecordLineLength);
  Show(columns, true, message.charset, targets.bold, at_once);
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
  Fit(message);
  if (log && log_) {
    try {
      LogHeader();
      LogColumns(count, false);
    } catch (const RunError&) {
      // The read's failure is the one to report.
    }
  }
  screen_.WriteRecord(Spans().first(count), message.charset, false);
}

}  // namespace msgscan
