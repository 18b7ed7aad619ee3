/*
 * Remembers where an allocation failed and turns error codes into errors and message texts. The
 * new-handler copies the running step before unwinding lets each StepScope put an older one back.
 * TakeNoMemoryStep hands that copy over afterwards, on the same thread, since both variables are
 * thread-local.
 */
#include "text/run_error.h"

#include <new>

namespace msgscan {

namespace {

// Real steps count up from 0, and 0 is the trap itself, so "none" needs a negative value.
constexpr Checkpoint kNoStep = -1;
[[gnu::tls_model("initial-exec")]] thread_local Checkpoint no_memory_step =
    kNoStep;

// Has to leave by throwing: operator new would call a handler that returns and then try the
// allocation again, without end.
[[noreturn]] void NoteNoMemoryStep() {
  no_memory_step = current_step;
  throw std::bad_alloc();
}

struct CodeMessage {
  int32_t code;
  const char* message;
};

constexpr CodeMessage kMessages[] = {
    {kSyntaxError, "Syntax error"},
    {kIllegalFunctionCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceFault, "Device fault"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kBadRecordNumber, "Bad record number"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

void CatchNoMemorySteps() { std::set_new_handler(NoteNoMemoryStep); }

Checkpoint TakeNoMemoryStep() {
  const Checkpoint step =
      no_memory_step == kNoStep ? current_step : no_memory_step;
  no_memory_step = kNoStep;
  return step;
}

RunError FileError(int32_t code, const std::string& name, const char* words) {
  RunError error(code);
  error.name = name;
  error.words = words;
  return error;
}

Text ErrorMessage(int32_t code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return Text(entry.message);
  }
  return Text("Unprintable error");
}

}  // namespace msgscan
