// A DOS editor ends a text file with 0x1A. Only a run of 0x1A bytes that ends
// the log is such a mark; a 0x1A followed by other bytes is data (a field of
// an earlier record may hold one) and stays. The marks are cut away just
// before the first new bytes are written, so a run that writes nothing
// leaves the log as it was.
#include "scan/log_writer.h"

#include <algorithm>

#include "text/layout.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

constexpr size_t kMarkProbe = 128;

// Start of the run of end-of-file marks that ends `file` (of `length`
// bytes), or `length`.
int64_t FindEndMarks(File& file, int64_t length) {
  int64_t pos = length;
  char block[kMarkProbe];
  while (pos > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(pos, kMarkProbe));
    size_t got = file.ReadAt(pos - static_cast<int64_t>(n), block, n);
    if (got != n) break;
    size_t i = n;
    while (i > 0 && block[i - 1] == kEndOfFileMark) --i;
    pos -= static_cast<int64_t>(n - i);
    if (i > 0) break;
  }
  return pos;
}

// What ends the last line of a log whose kept bytes are the first `kept`:
// nothing when it is empty or already ends a line, LF after a lone CR, CR LF
// after a torn line.

std::string_view LineEndFor(File& file, int64_t kept) {
  if (kept == 0) return {};
  char last;
  if (file.ReadAt(kept - 1, &last, 1) != 1) return {};
  if (last == '\n') return {};
  if (last == '\r') return "\n";
  return kReportLineEnd;
}

}  // namespace

LogWriter::LogWriter(std::unique_ptr<File> file) : file_(std::move(file)) {
  buffer_.reserve(kLogBufferSize + 2);
  int64_t length = file_->Length();
  int64_t marks = FindEndMarks(*file_, length);
  if (marks < length) marks_at_ = marks;
  line_end_ = LineEndFor(*file_, marks);
  size_ = length;
  whole_end_ = marks;
}

void LogWriter::Write(std::string_view bytes) {
  if (holding_) {
    held_.append(bytes);
    return;
  }
  if (buffer_.size() + bytes.size() < kLogBufferSize) {
    buffer_.append(bytes);  // most items: no write is due
    return;
  }
  while (!bytes.empty()) {
    size_t room = kLogBufferSize - buffer_.size();
    size_t take = std::min(room, bytes.size());
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() == kLogBufferSize) WriteBuffer();
  }
}

void LogWriter::EndLine() { Write(kReportLineEnd); }

void LogWriter::Release(bool keep) {
  holding_ = false;
  // The held bytes keep their storage for the next record.
  if (keep) Write(held_);
  held_.clear();
}

std::unique_ptr<File> LogWriter::TakeFile() {
  if (file_ && !buffer_.empty()) WriteBuffer();
  return std::move(file_);
}

void LogWriter::Close() {
  if (!file_) return;
  if (!buffer_.empty()) WriteBuffer();
  std::unique_ptr<File> file = std::move(file_);
  // The log is the sysop's record: it is on the disk before the run ends.
  file->Sync();
  file->Close();
}

void LogWriter::WriteBuffer() {
  if (!file_) return;
  const int64_t appended = file_->Appended();
  try {
    if (marks_at_ >= 0) {
      file_->Truncate(marks_at_);
      size_ = marks_at_;
      marks_at_ = -1;
    }
    if (!line_end_.empty()) {
      // The first bytes of a run end a line that an earlier run left torn,
      // in the same write as the header that follows them.
      buffer_.insert(0, line_end_);
      line_end_ = {};
    }
    file_->Append(buffer_.data(), buffer_.size());
    NoteWritten(file_->Appended() - appended);
    buffer_.clear();
  } catch (const RunError&) {
    std::unique_ptr<File> file = std::move(file_);
    try {
      // A failed write leaves the log ending in a whole line.
      NoteWritten(file->Appended() - appended);
      if (size_ > whole_end_) file->Truncate(whole_end_);
    } catch (const RunError&) {
      // The torn line stays for the next run to end; the write failure is
      // the one to report.
    }
    buffer_.clear();
    try {
      file->Close();
    } catch (const RunError&) {
      // The write failure is the one to report.
    }
    throw;
  }
}

void LogWriter::NoteWritten(int64_t reached) {
  const std::string_view written(buffer_.data(), static_cast<size_t>(reached));
  const size_t last = written.rfind('\n');
  if (last != std::string_view::npos) {
    whole_end_ = size_ + static_cast<int64_t>(last) + 1;
  }
  size_ += reached;
}

std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name) {
  return std::make_unique<LogWriter>(
      files.Open(name, OpenMode::kReadAppendCreate));
}

}  // namespace msgscan
