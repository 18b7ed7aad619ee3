#include "text/run_error.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace msgscan {

namespace {

// Memory set aside for the end of a run that ran out of it: let go when an
// allocation first fails, so that the exception, the trap's report and the
// exit find room.
constexpr size_t kNoMemoryReserve = 16 * 1024;
std::atomic<void*> no_memory_reserve{nullptr};

[[noreturn]] void LetGoOfReserve() {
  std::free(no_memory_reserve.exchange(nullptr));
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
    {kDamagedFile, "Damaged file"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

bool CatchNoMemory() {
  if (!no_memory_reserve.load()) {
    void* reserve = std::malloc(kNoMemoryReserve);
    if (reserve) {
      // Touched, so that it is the process's own and not a promise.
      std::memset(reserve, 0, kNoMemoryReserve);
      std::free(no_memory_reserve.exchange(reserve));
    }
  }
  std::set_new_handler(LetGoOfReserve);
  return no_memory_reserve.load() != nullptr;
}

Checkpoint StepOf(const std::bad_alloc& failure) {
  const auto* noted = dynamic_cast<const NoMemory*>(&failure);
  return noted ? noted->step : kStepTrap;
}

RunError FileError(int32_t code, const std::string& name, const char* words) {
  RunError error(code);
  error.name = name;
  error.words = words;
  return error;
}

std::string_view ErrorMessageText(int32_t code) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return "Unprintable error";
}

Text ErrorMessage(int32_t code) { return Text(ErrorMessageText(code)); }

}  // namespace msgscan
