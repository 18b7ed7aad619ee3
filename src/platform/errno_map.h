#ifndef MSGSCAN_PLATFORM_ERRNO_MAP_H_
#define MSGSCAN_PLATFORM_ERRNO_MAP_H_

#include <cstdint>

namespace msgscan {

// The program's error code for a system error number. This is the one place
// where system errors meet the program's codes.
int32_t ErrorCodeForErrno(int err);

// Raises the RunError for `err` at the checkpoint of the running step.
[[noreturn]] void RaiseErrno(int err);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ERRNO_MAP_H_
