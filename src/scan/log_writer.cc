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
  StopCarrying();
  if (file_ && !buffer_.empty()) WriteBuffer();
  return std::move(file_);
}

void LogWriter::Close() {
  StopCarrying();
  if (!file_) return;
  if (!buffer_.empty()) WriteBuffer();
  std::unique_ptr<File> file = std::move(file_);
  // The log is the sysop's record: it is on the disk before the run ends.
  file->Sync();
  file->Close();
}

void LogWriter::Carry(ThreadStarter& threads, LogUndo& undo,
                      std::function<void(std::string&)> send) {
  if (!file_) return;
  screen_carried_ = send != nullptr;
  carrier_ = LogCarrier::Start(
      threads,
      [this, send = std::move(send)](LogCarrier::To to, std::string& block) {
        if (to == LogCarrier::To::kScreen) {
          send(block);
        } else if (file_) {
          WriteOut(block);
        }
      });
  undo_ = &undo;
}

void LogWriter::Settle() {
  LogCarrier::Failure failure;
  if (!carrier_ || !carrier_->Settle(failure)) return;
  // The log is closed: what the run adds from here on goes nowhere.
  carrier_.reset();
  buffer_.clear();
  holding_ = false;
  held_.clear();
  undo_->PutBack(failure.block, failure.unsent);
  try {
    std::rethrow_exception(failure.error);
  } catch (RunError& error) {
    error.checkpoint = steps_[failure.block % kCarriedBlocks];
    throw;
  }
}

void LogWriter::StopCarrying() {
  Settle();
  carrier_.reset();
}

bool LogWriter::Hand(LogCarrier::To to, std::string& block) {
  undo_->Take();
  const Checkpoint step = CurrentStep();
  uint64_t number = 0;
  if (!carrier_->Hand(to, block, number)) {
    // A write has failed: it is met now.
    Settle();
    return false;
  }
  undo_->Keep(number);
  steps_[number % kCarriedBlocks] = step;
  return true;
}

bool LogWriter::Take(std::string& block) {
  if (!carrier_) return false;
  if (!screen_carried_) {
    Settle();
    return false;
  }
  return Hand(LogCarrier::To::kScreen, block);
}

void LogWriter::WriteBuffer() {
  if (carrier_ && Hand(LogCarrier::To::kLog, buffer_)) return;
  if (!file_) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void LogWriter::WriteOut(std::string& block) {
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
      block.insert(0, line_end_);
      line_end_ = {};
    }
    file_->Append(block.data(), block.size());
    NoteWritten(block, file_->Appended() - appended);
  } catch (const RunError&) {
    std::unique_ptr<File> file = std::move(file_);
    try {
      // A failed write leaves the log ending in a whole line.
      NoteWritten(block, file->Appended() - appended);
      if (size_ > whole_end_) file->Truncate(whole_end_);
    } catch (const RunError&) {
      // The torn line stays for the next run to end; the write failure is
      // the one to report.
    }
    block.clear();
    try {
      file->Close();
    } catch (const RunError&) {
      // The write failure is the one to report.
    }
    throw;
  }
}

void LogWriter::NoteWritten(std::string_view block, int64_t reached) {
  const std::string_view written(block.data(), static_cast<size_t>(reached));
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
