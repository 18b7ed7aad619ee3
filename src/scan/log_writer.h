#ifndef MSGSCAN_SCAN_LOG_WRITER_H_
#define MSGSCAN_SCAN_LOG_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/ordered_writer.h"
#include "platform/threads.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {

// Log output is collected in a buffer of this size and written when it fills
// and when the log is closed.
inline constexpr size_t kLogBufferSize = 512;

// The end-of-file mark that DOS editors leave at the end of a text file.
inline constexpr char kEndOfFileMark = 0x1A;

// Full buffers handed to the log's writer thread and not yet written, at
// most, and how many of them go over at a time.
inline constexpr size_t kLogBuffersBehind = 32;
inline constexpr size_t kLogBuffersHanded = 4;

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
// screen keeps what it showed: written behind, the lines of up to
// kLogBuffersBehind + 2 buffers (17 KB, 215 record lines) more than the
// log, at once those of one buffer (7 lines), and the line in progress.
class LogWriter final : public CommitLog {
 public:
  // Takes an open log (readable and appendable) and looks for the run of
  // end-of-file marks at its end.
  explicit LogWriter(std::unique_ptr<File> file);
  ~LogWriter() override;

  // From now on the full buffers are written in their order on a thread of
  // `threads` (where one starts), while the run goes on; each is noted with
  // the step running and `*messages`, the run's count, as it is handed over,
  // and a failed write sets `*messages` back to the count of the lines the
  // log holds. The file is that thread's alone until StopWritingBehind,
  // Close or TakeFile.
  void WriteBehind(ThreadStarter& threads, int64_t* messages);
  // Writes on the run's thread from now on, once every buffer handed over
  // is written; raises the first write's failure, once, if there was one.
  void StopWritingBehind();

  // Adds `bytes` unchanged; a full buffer is written out at once.
  void Write(std::string_view bytes) override;
  // Adds the line end 0x0D 0x0A.
  void EndLine();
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
  // What the run notes of a buffer as it is handed over: the step running,
  // and its count as the buffer before it was handed over.
  struct Note {
    Checkpoint step = 0;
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

    // Writes `block`. On failure the log is cut back to the end of the
    // last whole line that reached it, closed at once, and the error is
    // raised.
    void Append(std::string& block);
    // Takes note of the first `reached` bytes of `block` written.
    void NoteWritten(std::string_view block, int64_t reached);
  };

  // The old bytes of `file`: where the marks at its end begin and what
  // ends its torn last line.
  static Appender FindAppendPoint(std::unique_ptr<File> file);
  // Writes out the buffer, or hands it to the writer thread.
  void WriteBuffer();
  // Raises `error` (a failed write) as the run meets it.
  [[noreturn]] void Fail(const Note& note, const std::exception_ptr& error);

  bool open_ = true;
  // Taken by whichever thread writes: the writer thread while the log is
  // written behind, the run's otherwise. Only one of them wants it at a
  // time, so it is never waited for.
  alignas(kCacheLine) Mutex appender_mutex_;
  Appender appender_ GUARDED_BY(appender_mutex_);
  alignas(kCacheLine) const FileId id_;
  const int64_t appends_at_;
  const std::string_view first_line_end_;
  std::string buffer_;
  // While written behind: the writer, and the run's count.
  std::unique_ptr<OrderedWriter<Note>> behind_;
  int64_t* messages_ = nullptr;
  int64_t handed_messages_ = 0;  // the count with the last buffer handed
};

// Opens `name` for reading and appending, creating it when missing.
std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_WRITER_H_
