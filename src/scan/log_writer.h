#ifndef MSGSCAN_SCAN_LOG_WRITER_H_
#define MSGSCAN_SCAN_LOG_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {

// Log output is collected in a buffer of this size and written when it fills
// and when the log is closed.
inline constexpr size_t kLogBufferSize = 512;

// The end-of-file mark that DOS editors leave at the end of a text file.
inline constexpr char kEndOfFileMark = 0x1A;

// Full buffers that wait to be written together, at most, while the log is
// written in runs.
inline constexpr size_t kLogBuffersBehind = 32;

// Appends to the report log. The log's existing bytes are never changed,
// except that a run of end-of-file marks that ends the log is replaced by the
// new output; every write appends, so a crash at any moment leaves the old
// bytes, whole new lines and at most one torn last line. A write that fails
// (a full disk) is cut back to the end of the last whole line that reached
// the file, so only a kill or a power loss can tear one. A last
// line that a killed run or a crash left torn is ended (CR LF, or LF after a
// CR) before the first new bytes.
//
// When a log write fails, the log ends on the last whole line that reached
// it and is closed, the error reaches the trap with the step that filled
// the failed buffer, the status is its code, the area's count is that of
// the messages whose lines were in the buffers written before it, and the
// screen keeps what it showed: written in runs, the lines of up to
// kLogBuffersBehind + 2 buffers (17 KB, 215 record lines) more than the
// log, at once those of one buffer (7 lines), and the line in progress.
//
// Why runs, and no thread: a million small records fill 158,000 buffers.
// Written one by one they cost a system call each; handed to a thread of
// their own they cost a wakeup of that thread for every few, which on two
// processors costs more than the writes (and as much again on some pairs
// of processors as on others). A run of kLogBuffersBehind buffers goes out
// in one call on the run's own thread.
class LogWriter final : public CommitLog {
 public:
  // Takes an open log (readable and appendable) and looks for the run of
  // end-of-file marks at its end.
  explicit LogWriter(std::unique_ptr<File> file);
  ~LogWriter() override;

  // From now on the full buffers wait, in their order, until
  // kLogBuffersBehind of them are full, and go out together in one write;
  // each is noted with the step running and the run's count of messages
  // as it fills (`messages` now, then as NoteCount says).
  void WriteInRuns(int64_t messages);
  // The run's count of messages now, each line of which is in the log's
  // buffers.
  void NoteCount(int64_t messages) { count_now_ = messages; }
  // After a failed write: the count of the messages whose lines reached
  // the log, in the buffers written before it; none while no write failed.
  std::optional<int64_t> messages_logged() const { return failed_count_; }
  // Writes the buffers that wait, and each full one at once from now on;
  // raises a failed write's error.
  void EndRuns();

  // Adds `bytes` unchanged; a full buffer is written out at once. A
  // buffer that fills here and waits in a run is noted with `step`: its
  // failed write is that step's, wherever the run meets it. Without a step,
  // the failure is the step's that meets it.
  void Write(std::string_view bytes, Checkpoint step);
  void Write(std::string_view bytes) override;
  // Adds the line end 0x0D 0x0A.
  void EndLine(Checkpoint step = kNoStep);
  // Whether adding `n` bytes now would write to the file.
  bool WouldWrite(size_t n) const {
    return buffer_.size() + n >= kLogBufferSize;
  }
  // Writes out the buffer and closes the log. Later calls do nothing.
  void Close() override;
  bool is_open() const { return open_; }
  // Writes out the buffer and hands the file back; the writer is closed.
  std::unique_ptr<File> TakeFile();

  FileId Id() override { return id_; }
  // Before the first write: where the new bytes land (where the marks
  // begin, if any), and what ends a torn last line before them.
  int64_t AppendsAt() const override { return appends_at_; }
  std::string_view LineEnd() const override { return first_line_end_; }

 private:
  // What the run notes of a buffer as it fills: the step running, and its
  // count as the buffer before it filled.
  struct Note {
    Checkpoint step = kNoStep;
    int64_t logged = 0;
  };
  // The file and where its lines end.
  struct Appender {
    std::unique_ptr<File> file;
    // Where the end-of-file marks begin, or -1 when the log ends without
    // one.
    int64_t marks_at = -1;
    // What ends a torn last line of the old bytes; empty when none is torn.
    std::string_view line_end;
    // The log's size now, and where the last whole line that reached it
    // ends (or the old bytes do).
    int64_t size = 0;
    int64_t whole_end = 0;
    // The blocks of a write as the file takes them, kept from one write to
    // the next.
    std::vector<std::string_view> pieces;

    // Writes `blocks` in one call, counting in `written` those that
    // reached the file whole. On failure the log is cut back to the end of
    // the last whole line that reached it, closed at once, and the error
    // is raised.
    void Append(std::span<std::string> blocks, size_t& written);
    // Takes note of the first `reached` bytes of `blocks` written; returns
    // how many of the blocks they hold whole.
    size_t NoteWritten(std::span<const std::string> blocks, int64_t reached);
  };

  // The old bytes of `file`: where the marks at its end begin and what
  // ends its torn last line.
  static Appender FindAppendPoint(std::unique_ptr<File> file);
  // Writes out the buffer, or adds it to the run that waits, noted with
  // `step`.
  void WriteBuffer(Checkpoint step);
  // Writes the run that waits, if one does.
  void WriteRun();
  // Raises `error` (a failed write) as the run meets it.
  [[noreturn]] void Fail(const Note& note, const std::exception_ptr& error);

  bool open_ = true;
  Appender appender_;
  const FileId id_;
  const int64_t appends_at_;
  const std::string_view first_line_end_;
  std::string buffer_;
  // While written in runs: the full buffers that wait and their notes.
  bool in_runs_ = false;
  std::array<std::string, kLogBuffersBehind> run_;
  std::array<Note, kLogBuffersBehind> notes_;
  size_t waiting_ = 0;
  bool counting_ = false;       // the run notes its count (WriteInRuns)
  int64_t count_now_ = 0;       // the count the run noted last
  int64_t noted_messages_ = 0;  // the count as the last buffer filled
  std::optional<int64_t> failed_count_;
};

// Opens `name` for reading and appending, creating it when missing.
std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_WRITER_H_
