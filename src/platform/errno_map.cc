#include "platform/errno_map.h"

#include <cerrno>
#include <cstring>

#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

struct ErrnoCode {
  int err;
  int32_t code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    // The file cannot be had with the access it needs, or the access is
    // refused.
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
    {EISDIR, kPathFileAccessError},
    {EBADF, kPathFileAccessError},
    {EINVAL, kPathFileAccessError},
    // Write-protected media, or a file or lock held by another process.
    {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied},
    {EWOULDBLOCK, kPermissionDenied},
    {EBUSY, kPermissionDenied},
    // No room left.
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    // No file handle left.
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    // A missing or non-directory component of the path.
    {ENOENT, kPathNotFound},
    {ENOTDIR, kPathNotFound},
    {ELOOP, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    // The device behind the file is gone or cannot be used.
    {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable},
    {ENOMEDIUM, kDiskNotReady},
    {EMEDIUMTYPE, kDiskMediaError},
    // A file position that cannot be set or taken.
    {ESPIPE, kBadRecordNumber},
    {EOVERFLOW, kBadRecordNumber},
    {ENOMEM, kOutOfStringSpace},
    {EIO, kDeviceIoError},
};

}  // namespace

int32_t ErrorCodeForErrno(int err) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.err == err) return entry.code;
  }
  // Whatever else the system reports while a file is used.
  return kDeviceIoError;
}

RunError OutputGoneError(int err) {
  return ErrnoError(err != 0 ? err : EPIPE, "standard output");
}

RunError ErrnoError(int err, const std::string& name) {
  RunError error(ErrorCodeForErrno(err));
  error.err = err;
  error.name = name;
  // Said as the run's own lack of memory is.
  if (err == ENOMEM) error.words = "out of memory";
  return error;
}

void RaiseErrno(int err, const std::string& name) {
  throw ErrnoError(err, name);
}

std::string ErrorReason(const RunError& error) {
  if (error.words) return error.words;
  if (error.err != 0) return std::strerror(error.err);
  return {};
}

std::string ReasonLine(const RunError& error, std::string_view area) {
  std::string line;
  AppendReasonLine(line, error, area);
  return line;
}

void AppendReasonLine(std::string& out, const RunError& error,
                      std::string_view area) {
  out += "msgscan: ";
  if (!area.empty() && area != error.name) {
    AppendPrintable(out, area);
    out += ": ";
  }
  // The name may be a file's, in whatever bytes its maker chose.
  if (!error.name.empty()) AppendPrintable(out, error.name);
  if (error.about && !error.name.empty()) {
    out.append(" ").append(error.about).append("\n");
    return;
  }
  if (!error.name.empty()) out += ": ";
  const char* reason = error.words      ? error.words
                       : error.err != 0 ? std::strerror(error.err)
                                        : nullptr;
  if (reason && *reason) {
    out += reason;
  } else {
    // No words of its own: the message of its code, as a reason reads.
    const size_t first = out.size();
    out += ErrorMessageText(error.code);
    out[first] = AsciiLower(out[first]);
  }
  out += '\n';
}

}  // namespace msgscan
