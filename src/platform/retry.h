#ifndef MSGSCAN_PLATFORM_RETRY_H_
#define MSGSCAN_PLATFORM_RETRY_H_

#include <cerrno>

namespace msgscan {

// Makes `call` (a system call returning -1 on failure) again for as long as
// a signal interrupts it. A stop request is honoured at the run's next safe
// point, and finishing this call is on the way there. Not for close(),
// which must not be made twice.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  while (true) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_RETRY_H_
