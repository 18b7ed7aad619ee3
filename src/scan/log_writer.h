#ifndef MSGSCAN_SCAN_LOG_WRITER_H_
#define MSGSCAN_SCAN_LOG_WRITER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/threads.h"
#include "scan/log_carrier.h"
#include "screen/screen_writer.h"
#include "seen/seen_state.h"
#include "text/run_error.h"

namespace msgscan {

// Log output is collected in a buffer of this size and written when it fills
// and when the log is closed.
inline constexpr size_t kLogBufferSize = 512;

// The end-of-file mark that DOS editors leave at the end of a text file.
inline constexpr char kEndOfFileMark = 0x1A;

// What a log's owner keeps of the run as each full buffer goes to the file
// while the log is carried (LogWriter::Carry), so that a write that fails
// later is met as if it had failed then.
class LogUndo {
 public:
  virtual ~LogUndo() = default;
  // Takes what the run is now, for the next buffer to go.
  virtual void Take() = 0;
  // Keeps what was taken last for the buffer `block`.
  virtual void Keep(uint64_t block) = 0;
  // Puts back what was kept for `block`; `unsent` is what the screen's
  // blocks handed over after it held.
  virtual void PutBack(uint64_t block, std::string_view unsent) = 0;
};

// Appends to the report log. The log's existing bytes are never changed,
// except that a run of end-of-file marks that ends the log is replaced by the
// new output; every write appends, so a crash at any moment leaves the old
// bytes, whole new lines and at most one torn last line. A write that fails
// (a full disk) is cut back to the end of the last whole line, so only a
// kill or a power loss can tear one. A last line that a killed run or a
// crash left torn is ended (CR LF, or LF after a CR) before the first new
// bytes.
class LogWriter final : public CommitLog, public BlockCarrier {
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
  // From now until StopCarrying, a full buffer is written on a thread of
  // its own, when one starts, while the run goes on; `undo` keeps the run's
  // state for each. Nothing else may use the file meanwhile. With `send`,
  // a screen's blocks (Take) go the same way, after the buffers before
  // them; without it they go at once, once those are written.
  void Carry(ThreadStarter& threads, LogUndo& undo,
             std::function<void(std::string&)> send);
  // Waits until the buffers handed over are written. When one of them
  // failed, the log is as that failure left it (closed, ending in a whole
  // line), the run's state as it was when that buffer was full is put back,
  // and the failure is raised as it was raised then.
  void Settle();
  // Settles, and writes at once from now on.
  void StopCarrying();
  // While carried, a screen's block goes to the carrier, to be sent with
  // `send` (see Carry) after the buffers before it; false, having settled,
  // where it is to be sent at once.
  bool Take(std::string& block) override;
  void SendTaken() override { Settle(); }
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
  // Writes the whole buffer, or hands it to the carrier.
  void WriteBuffer();
  // Hands `block` to the carrier with what the run is now; false, having
  // met the failure, once a write has failed.
  bool Hand(LogCarrier::To to, std::string& block);
  // Writes `block`. On failure the log is cut back to the end of the last
  // whole line that reached it, closed at once, the bytes not yet written
  // are lost, and the error is raised.
  void WriteOut(std::string& block);
  // Takes note of the first `reached` bytes of `block` written.
  void NoteWritten(std::string_view block, int64_t reached);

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
  // While carried: the carrier, what keeps the run's state, and the step
  // that each buffer handed over filled in.
  std::unique_ptr<LogCarrier> carrier_;
  LogUndo* undo_ = nullptr;
  bool screen_carried_ = false;
  Checkpoint steps_[kCarriedBlocks] = {};
};

// Opens `name` for reading and appending, creating it when missing.
std::unique_ptr<LogWriter> OpenLog(FileSystem& files, const std::string& name);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_LOG_WRITER_H_
