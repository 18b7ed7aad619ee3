#ifndef MSGSCAN_SCAN_LOG_WRITER_H_
#define MSGSCAN_SCAN_LOG_WRITER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "seen/seen_state.h"

namespace msgscan {

// Log output is collected in a buffer of this size and written when it fills
// and when the log is closed.
inline constexpr size_t kLogBufferSize = 512;

// The end-of-file mark that DOS editors leave at the end of a text file.
inline constexpr char kEndOfFileMark = 0x1A;

// Appends to the report log. The log's existing bytes are never changed,
// except that a run of end-of-file marks that ends the log is replaced by the
// new output; every write appends, so a crash at any moment leaves the old
// bytes, whole new lines and at most one torn last line. A write that fails
// (a full disk) is cut back to the end of the last whole line, so only a
// kill or a power loss can tear one. A last line that a killed run or a
// crash left torn is ended (CR LF, or LF after a CR) before the first new
// bytes.
class LogWriter final : public CommitLog {
 public:
  // Takes an open log (readable and appendable) and looks for the run of
  // end-of-file marks at its end.
  explicit LogWriter(std::unique_ptr<File> file);

  // Adds `bytes` unchanged; a full buffer is written out at once.
  void Write(std::string_view bytes) override;
  // Adds the line end 0x0D 0x0A.
  void EndLine();
  // Whether adding `n` bytes now would write to the file.
  bool WouldWrite(size_t n) const {
    return !holding_ && buffer_.size() + n >= kLogBufferSize;
  }
  // From Hold until Release, what is added is held back, to be added then
  // (`keep`) or dropped, for a record that may turn out not to be one.
  void Hold() { holding_ = true; }
  void Release(bool keep);
  // Writes out the buffer and closes the log. Later calls do nothing.
  void Close() override;
  bool is_open() const { return file_ != nullptr; }
  // Writes out the buffer and hands the file back; the writer is closed.
  std::unique_ptr<File> TakeFile();

  FileId Id() override { return file_->Id(); }
  // Before the first write: where the new bytes land (where the marks
  // begin, if any), and what ends a torn last line before them.
  int64_t AppendsAt() const override {
    return marks_at_ >= 0 ? marks_at_ : size_;
  }
  std::string_view LineEnd() const override { return line_end_; }

 private:
  // Writes the whole buffer. On failure the log is cut back to the end of
  // the last whole line that reached it, closed at once, the bytes not yet
  // written are lost, and the error is raised.
  void WriteBuffer();
  // Takes note of the first `reached` bytes of the buffer written.
  void NoteWritten(int64_t reached);

  std::unique_ptr<File> file_;
  std::string buffer_;
  // Where the end-of-file marks begin, or -1 when the log ends without one.
  int64_t marks_at_ = -1;
  // What ends a torn last line of the old bytes; empty when none is torn.
  std::string_view line_end_;
  // The log's size now, and where the last whole line that reached it ends
  // (or the old bytes do).
  int64_t size_ = 0;
  int64_t whole_end_ = 0;
  bool holding_ = false;
  std::string held_;
};

// Opens `name` for reading and appending, creating it when missing.
std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_WRITER_H_
