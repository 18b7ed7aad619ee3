#ifndef MSGSCAN_PLATFORM_ERRNO_MAP_H_
#define MSGSCAN_PLATFORM_ERRNO_MAP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/run_error.h"

namespace msgscan {

// The program's error code for a system error number. This is the one place
// where system errors meet the program's codes.
int32_t ErrorCodeForErrno(int err);

// The RunError for the system error `err` on `name` (a file, or empty), to
// be given its step by the step it is raised in.
RunError ErrnoError(int err, const std::string& name = {});

// The failure of standard output that went away or failed before its
// reader had what was sent: its system error `err`, or EPIPE where it said
// none (a closed pipe).
RunError OutputGoneError(int err);

// Raises ErrnoError(err, name).
[[noreturn]] void RaiseErrno(int err, const std::string& name = {});

// Why `error` happened, in words: its own, else the system's for its error
// number; empty when it has neither.
std::string ErrorReason(const RunError& error);

// Why `error` happened, as a Unix tool says it on standard error:
// "msgscan: echolog: Permission denied", the file or the operation first
// when one is named, then the system's words or the program's own; after
// "msgscan: " comes `area` and ": " when `area` is given and is not the
// file named.
std::string ReasonLine(const RunError& error, std::string_view area = {});
// The same, added to `out`: nothing is allocated while `out` has room, so
// that the trap can say why on the room it set aside.
void AppendReasonLine(std::string& out, const RunError& error,
                      std::string_view area = {});

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ERRNO_MAP_H_
