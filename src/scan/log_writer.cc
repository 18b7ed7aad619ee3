// A DOS editor ends a text file with 0x1A. Only a run of 0x1A bytes that ends
// the log is such a mark; a 0x1A followed by other bytes is data (a field of
// an earlier record may hold one) and stays. The marks are cut away just
// before the first new bytes are written, so a run that writes nothing
// leaves the log as it was.
#include "scan/log_writer.h"

#include <algorithm>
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
  for (std::string& block : run_) block.reserve(kLogBufferSize + 2);
  appender_.pieces.reserve(kLogBuffersBehind);
}

LogWriter::~LogWriter() = default;

void LogWriter::WriteInRuns(int64_t messages) {
  counting_ = true;
  count_now_ = messages;
  noted_messages_ = messages;
  in_runs_ = true;
}

void LogWriter::EndRuns() {
  in_runs_ = false;
  WriteRun();
}

void LogWriter::Fail(const Note& note, const std::exception_ptr& error) {
  // The log is closed: what the run adds from here on goes nowhere.
  open_ = false;
  in_runs_ = false;
  waiting_ = 0;
  buffer_.clear();
  if (counting_) failed_count_ = note.logged;
  if (!error) throw RunError(kDeviceIoError, note.step);
  try {
    std::rethrow_exception(error);
  } catch (RunError& failed) {
    // A buffer noted with no step is the failing write's own.
    if (note.step != kNoStep) failed.checkpoint = note.step;
    throw;
  }
}

void LogWriter::Write(std::string_view bytes) { Write(bytes, kNoStep); }

void LogWriter::Write(std::string_view bytes, Checkpoint step) {
  if (buffer_.size() + bytes.size() < kLogBufferSize) {
    buffer_.append(bytes);  // most items: no write is due
    return;
  }
  while (!bytes.empty()) {
    size_t room = kLogBufferSize - buffer_.size();
    size_t take = std::min(room, bytes.size());
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() == kLogBufferSize) WriteBuffer(step);
  }
}

void LogWriter::EndLine(Checkpoint step) { Write(kReportLineEnd, step); }

std::unique_ptr<File> LogWriter::TakeFile() {
  EndRuns();
  if (open_ && !buffer_.empty()) WriteBuffer(kNoStep);
  open_ = false;
  return std::move(appender_.file);
}

void LogWriter::Close() {
  EndRuns();
  if (!open_) return;
  if (!buffer_.empty()) WriteBuffer(kNoStep);
  open_ = false;
  std::unique_ptr<File> file = std::move(appender_.file);
  // The log is the sysop's record: it is on the disk before the run ends.
  file->Sync();
  file->Close();
}

void LogWriter::WriteBuffer(Checkpoint step) {
  if (!open_) return;
  const Note note{step, noted_messages_};
  if (counting_) noted_messages_ = count_now_;
  if (in_runs_) {
    // The buffer takes the storage of one written before.
    run_[waiting_].swap(buffer_);
    notes_[waiting_] = note;
    buffer_.clear();
    if (++waiting_ == run_.size()) WriteRun();
    return;
  }
  try {
    size_t written = 0;
    appender_.Append(std::span(&buffer_, 1), written);
  } catch (...) {
    Fail(note, std::current_exception());
  }
  buffer_.clear();
}

void LogWriter::WriteRun() {
  if (waiting_ == 0 || !open_) return;
  const std::span<std::string> run(run_.data(), waiting_);
  size_t written = 0;
  try {
    appender_.Append(run, written);
  } catch (...) {
    Fail(notes_[std::min(written, waiting_ - 1)], std::current_exception());
  }
  for (std::string& block : run) block.clear();
  waiting_ = 0;
}

void LogWriter::Appender::Append(std::span<std::string> blocks,
                                 size_t& written) {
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
      blocks.front().insert(0, line_end);
      line_end = {};
    }
    pieces.assign(blocks.begin(), blocks.end());
    file->AppendAll(pieces);
    written = NoteWritten(blocks, file->Appended() - appended);
  } catch (const RunError&) {
    std::unique_ptr<File> failed = std::move(file);
    try {
      // A failed write leaves the log ending in a whole line.
      written = NoteWritten(blocks, failed->Appended() - appended);
      if (size > whole_end) failed->Truncate(whole_end);
    } catch (const RunError&) {
      // The torn line stays for the next run to end; the write failure is
      // the one to report.
    }
    for (std::string& block : blocks) block.clear();
    try {
      failed->Close();
    } catch (const RunError&) {
      // The write failure is the one to report.
    }
    throw;
  }
}

size_t LogWriter::Appender::NoteWritten(std::span<const std::string> blocks,
                                        int64_t reached) {
  // The blocks the bytes reached, the last of them perhaps in part.
  size_t left = static_cast<size_t>(reached);
  size_t touched = 0;
  size_t whole = 0;
  size_t in_last = 0;
  while (touched < blocks.size() && left > 0) {
    in_last = std::min(left, blocks[touched].size());
    left -= in_last;
    if (in_last == blocks[touched].size()) ++whole;
    ++touched;
  }
  // The last line end among them, looked for from the end: in a run of
  // many blocks it is in the last one.
  size_t end = static_cast<size_t>(reached);
  for (size_t i = touched; i-- > 0;) {
    const size_t n = i + 1 == touched ? in_last : blocks[i].size();
    const size_t last = std::string_view(blocks[i].data(), n).rfind('\n');
    if (last != std::string_view::npos) {
      whole_end = size + static_cast<int64_t>(end - n + last) + 1;
      break;
    }
    end -= n;
  }
  size += reached;
  return whole;
}

std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name) {
  return std::make_unique<LogWriter>(
      files.Open(name, OpenMode::kReadAppendCreate));
}

}  // namespace msgscan
