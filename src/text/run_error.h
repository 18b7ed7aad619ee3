#ifndef MSGSCAN_TEXT_RUN_ERROR_H_
#define MSGSCAN_TEXT_RUN_ERROR_H_

#include <cstdint>
#include <string>

#include "text/text.h"

namespace msgscan {

// Exit status of a command line the program does not take, or of an
// option's value that cannot be used (a page that would replace a link).
inline constexpr int kUsageStatus = 2;

// The error codes a run can raise; ErrorMessage gives their texts.
enum ErrorCode : int32_t {
  kSyntaxError = 2,
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDamagedFile = 65,  // the program's own: a base or a state that is damaged
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The number of a program step, fixed by where the step stands in the
// program. Every step marks itself before it runs, so an error carries the
// number of the step that raised it, whichever routine called that step.
using Checkpoint = int32_t;

// The program's steps, each with the number the error report shows.
enum Step : Checkpoint {
  // Holding the gathering commands, installing the trap; the trap itself.
  kStepTrap = 0,
  // The whole start-up (the screen, the gathering, opening the files, the
  // header line); the record loop's end test.
  kStepStartUp = 1,
  kStepSender = 2,     // reading the sender and writing its column
  kStepAddressee = 3,  // reading the addressee and writing its column
  kStepSubject = 4,    // reading the subject and keeping it
  // Reading the date, writing the date and subject columns, ending the line.
  kStepDate = 5,
  // Passing over the rest of a message; a field's search and cut; shutdown.
  kStepPassOver = 7,
  kStepReadChunk = 9,  // reading a chunk of the stream and joining it
  kStepWriteColumn = 11,  // writing a column of a record line
  // The end-of-stream test of a refill, which the report numbers as the
  // writing of a column.
  kStepEndOfStreamTest = 11,
  kStepAfterChunk = 15,  // counting a chunk read, resetting the position
};

// The step now running. Marked many times per message, so kept inline. Each
// thread has its own: a thread that reads files ahead raises its errors
// without touching the run's step.
[[gnu::tls_model("initial-exec")]] inline thread_local Checkpoint current_step =
    0;

inline void MarkStep(Checkpoint checkpoint) { current_step = checkpoint; }
inline Checkpoint CurrentStep() { return current_step; }

// Marks `checkpoint` for the life of the scope and puts back the step that
// ran before on every exit. A failure keeps the step it arose in by itself
// (a RunError when it is made, a failed allocation through
// CatchNoMemorySteps), so the report built after unwinding still names it.
class StepScope {
 public:
  explicit StepScope(Checkpoint checkpoint) : previous_(current_step) {
    MarkStep(checkpoint);
  }
  ~StepScope() { MarkStep(previous_); }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  const Checkpoint previous_;
};

// From now on an allocation that fails notes the step running on its thread
// before std::bad_alloc is thrown, and lets go of a reserve set aside here
// (again, when an earlier failure took it), so that what the failure's
// report and the exit need finds memory. False when the reserve could not
// be set aside.
bool CatchNoMemorySteps();

// The step in which the last failed allocation of this thread failed, taken
// once; the running step when none is noted (a std::bad_alloc not thrown by
// an allocation).
Checkpoint TakeNoMemoryStep();

// A failure of the run: its error code and the checkpoint of the failing
// step, and what the system said of it and of which file, where it did.
struct RunError {
  // Takes the checkpoint of the step now running.
  explicit RunError(int32_t code) : code(code), checkpoint(CurrentStep()) {}
  RunError(int32_t code, Checkpoint checkpoint)
      : code(code), checkpoint(checkpoint) {}

  int32_t code;
  Checkpoint checkpoint;
  // The system's error number; 0 when the system had no part in it.
  int err = 0;
  // The file (or the operation) that failed; empty when none is named.
  std::string name;
  // Plain words for a cause that is not the system's; null for none.
  const char* words = nullptr;
  // What is said of the file itself, after its name ("is a symbolic
  // link"), for a file that is not what the run needs; null for none.
  const char* about = nullptr;
};

// A failure on the file `name` for a reason of the program's own, such as
// "Not a regular file", at the running step.
RunError FileError(int32_t code, const std::string& name, const char* words);

// The message text of `code`; "Unprintable error" for a code with no entry.
Text ErrorMessage(int32_t code);
// The same, as the table holds it.
std::string_view ErrorMessageText(int32_t code);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_RUN_ERROR_H_
