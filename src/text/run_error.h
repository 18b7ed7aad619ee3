#ifndef MSGSCAN_TEXT_RUN_ERROR_H_
#define MSGSCAN_TEXT_RUN_ERROR_H_

#include <cstdint>

#include "text/text.h"

namespace msgscan {

// The error codes a run can raise; ErrorMessage gives their texts.
enum ErrorCode : int32_t {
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
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The number of a program step, fixed by where the step stands in the
// program. Every step marks itself before it runs, so an error carries the
// number of the step that raised it, whichever routine called that step.
using Checkpoint = int32_t;

// The step now running. Marked many times per message, so kept inline.
inline Checkpoint current_step = 0;

inline void MarkStep(Checkpoint checkpoint) { current_step = checkpoint; }
inline Checkpoint CurrentStep() { return current_step; }

// A failure of the run: its error code and the checkpoint of the failing step.
struct RunError {
  // Takes the checkpoint of the step now running.
  explicit RunError(int32_t code) : code(code), checkpoint(CurrentStep()) {}
  RunError(int32_t code, Checkpoint checkpoint)
      : code(code), checkpoint(checkpoint) {}

  int32_t code;
  Checkpoint checkpoint;
};

// The message text of `code`; "Unprintable error" for a code with no entry.
Text ErrorMessage(int32_t code);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_RUN_ERROR_H_
