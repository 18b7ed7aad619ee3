#include "text/run_error.h"

namespace msgscan {

namespace {

struct CodeMessage {
  int32_t code;
  const char* message;
};

constexpr CodeMessage kMessages[] = {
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
