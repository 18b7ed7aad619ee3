// A DOS editor ends a text file with 0x1A. Only a run of 0x1A bytes that ends
// the log is such a mark; a 0x1A followed by other bytes is data (a field of
// an earlier record may hold one) and stays. The marks are cut away just
// before the first new bytes are written, so a run that writes nothing
// leaves the log as it was.
#include "scan/log_writer.h"

#include <algorithm>
#include <optional>
#include <utility>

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

LogWriter::Appender LogWriter::FindAppendPoint(std::unique_ptr<File> file) {
  LogWriter::Appender appender;
  const int64_t length = file->Length();
  const int64_t marks = FindEndMarks(*file, length);
  if (marks < length) appender.marks_at = marks;
  appender.line_end = LineEndFor(*file, marks);
  appender.size = length;
  appender.whole_end = marks;
  appender.file = std::move(file);
  return appender;
}

LogWriter::LogWriter(std::unique_ptr<File> file)
    : appender_(FindAppendPoint(std::move(file))),
      id_(appender_.file->Id()),
      appends_at_(appender_.marks_at >= 0 ? appender_.marks_at
                                          : appender_.size),
      first_line_end_(appender_.line_end) {
  buffer_.reserve(kLogBufferSize + 2);
}

LogWriter::~LogWriter() = default;

void LogWriter::WriteBehind(ThreadStarter& threads, int64_t* messages) {
  messages_ = messages;
  handed_messages_ = *messages;
  if (!open_) return;
  behind_ = std::make_unique<OrderedWriter<Note>>(
      threads, kLogBuffersBehind, kLogBuffersHanded, kLogBuffersBehind / 2,
      [this](std::string& block) {
        MutexLock lock(appender_mutex_);
        appender_.Append(block);
        return true;
      },
      kLogBufferSize + 2);
}

void LogWriter::StopWritingBehind() {
  if (!behind_) return;
  behind_->Drain();
  std::optional<OrderedWriter<Note>::Failure> failure = behind_->failure();
  behind_.reset();
  if (failure) Fail(failure->note, failure->error);
}

void LogWriter::Fail(const Note& note, const std::exception_ptr& error) {
  // The log is closed: what the run adds from here on goes nowhere.
  open_ = false;
  buffer_.clear();
  if (messages_) *messages_ = note.logged;
  if (!error) throw RunError(kDeviceIoError, note.step);
  try {
    std::rethrow_exception(error);
  } catch (RunError& failed) {
    failed.checkpoint = note.step;
    throw;
  }
}

void LogWriter::Write(std::string_view bytes) {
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

std::unique_ptr<File> LogWriter::TakeFile() {
  StopWritingBehind();
  if (open_ && !buffer_.empty()) WriteBuffer();
  open_ = false;
  MutexLock lock(appender_mutex_);
  return std::move(appender_.file);
}

void LogWriter::Close() {
  StopWritingBehind();
  if (!open_) return;
  if (!buffer_.empty()) WriteBuffer();
  open_ = false;
  std::unique_ptr<File> file;
  {
    MutexLock lock(appender_mutex_);
    file = std::move(appender_.file);
  }
  // The log is the sysop's record: it is on the disk before the run ends.
  file->Sync();
  file->Close();
}

void LogWriter::WriteBuffer() {
  if (!open_) return;
  const Note note{CurrentStep(), handed_messages_};
  if (messages_) handed_messages_ = *messages_;
  if (behind_) {
    // The buffer comes back with the storage of one written before.
    if (behind_->Hand(buffer_, note)) {
      if (buffer_.capacity() < kLogBufferSize + 2) {
        buffer_.reserve(kLogBufferSize + 2);
      }
      return;
    }
    StopWritingBehind();  // raises what failed
  }
  try {
    MutexLock lock(appender_mutex_);
    appender_.Append(buffer_);
  } catch (...) {
    Fail(note, std::current_exception());
  }
  buffer_.clear();
}

void LogWriter::Appender::Append(std::string& block) {
  const int64_t appended = file->Appended();
  try {
    if (marks_at >= 0) {
      file->Truncate(marks_at);
      size = marks_at;
      marks_at = -1;
    }
    if (!line_end.empty()) {
      // The first bytes of a run end a line that an earlier run left torn,
      // in the same write as the header that follows them.
      block.insert(0, line_end);
      line_end = {};
    }
    file->Append(block.data(), block.size());
    NoteWritten(block, file->Appended() - appended);
  } catch (const RunError&) {
    std::unique_ptr<File> failed = std::move(file);
    try {
      // A failed write leaves the log ending in a whole line.
      NoteWritten(block, failed->Appended() - appended);
      if (size > whole_end) failed->Truncate(whole_end);
    } catch (const RunError&) {
      // The torn line stays for the next run to end; the write failure is
      // the one to report.
    }
    block.clear();
    try {
      failed->Close();
    } catch (const RunError&) {
      // The write failure is the one to report.
    }
    throw;
  }
}

void LogWriter::Appender::NoteWritten(std::string_view block, int64_t reached) {
  const std::string_view written(block.data(), static_cast<size_t>(reached));
  const size_t last = written.rfind('\n');
  if (last != std::string_view::npos) {
    whole_end = size + static_cast<int64_t>(last) + 1;
  }
  size += reached;
}

std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name) {
  return std::make_unique<LogWriter>(
      files.Open(name, OpenMode::kReadAppendCreate));
}

}  // namespace msgscan
