#ifndef MSGSCAN_TEXT_RUN_ERROR_H_
#define MSGSCAN_TEXT_RUN_ERROR_H_

#include <cstdint>
#include <new>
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
// program. Each step runs its work through InStep, which gives the errors
// raised in it its number, whichever routine called that step.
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
  kStepReadChunk = 9,     // reading a chunk of the stream and joining it
  kStepWriteColumn = 11,  // writing a column of a record line
  // A refill's end-of-stream test (11) and its count of the chunk read (15)
  // are steps too, but raise nothing.
};

// The step of an error that no step has claimed yet: raised outside every
// step, it is the trap's own (kStepTrap).
inline constexpr Checkpoint kNoStep = -1;

// From now on an allocation that fails lets go of a reserve set aside here
// (again, when an earlier failure took it) before std::bad_alloc is thrown,
// so that what the failure's report and the exit need finds memory. False
// when the reserve could not be set aside.
bool CatchNoMemory();

// A failure of the run: its error code and the checkpoint of the failing
// step, and what the system said of it and of which file, where it did.
struct RunError {
  // Given its step by the step it is raised in (InStep).
  explicit RunError(int32_t code) : code(code), checkpoint(kNoStep) {}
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

// A failed allocation, with the step it failed in.
struct NoMemory : std::bad_alloc {
  explicit NoMemory(Checkpoint step) : step(step) {}
  Checkpoint step;
};

// Runs `body` as step `step`: a RunError raised in it that no step within
// claimed is given `step`, and a failed allocation becomes NoMemory of
// `step`, so that the innermost step a failure arose in is the one the
// report names. Costs nothing while nothing fails.
template <typename Body>
decltype(auto) InStep(Checkpoint step, Body&& body) {
  try {
    return body();
  } catch (RunError& error) {
    if (error.checkpoint == kNoStep) error.checkpoint = step;
    throw;
  } catch (const NoMemory&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw NoMemory(step);
  }
}

// The step `failure` arose in; kStepTrap for one raised outside every step.
Checkpoint StepOf(const std::bad_alloc& failure);

// A failure on the file `name` for a reason of the program's own, such as
// "Not a regular file".
RunError FileError(int32_t code, const std::string& name, const char* words);

// The message text of `code`; "Unprintable error" for a code with no entry.
Text ErrorMessage(int32_t code);
// The same, as the table holds it.
std::string_view ErrorMessageText(int32_t code);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_RUN_ERROR_H_
