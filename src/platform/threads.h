#ifndef MSGSCAN_PLATFORM_THREADS_H_
#define MSGSCAN_PLATFORM_THREADS_H_

#include <functional>
#include <thread>

namespace msgscan {

// Starts a thread that runs `work` with every signal blocked, so that a
// stop request (and any other signal) is always taken by the main thread,
// at its safe points.
std::thread StartQuietThread(std::function<void()> work);

// How many processors the process may run on (its affinity), at least 1.
int UsableProcessors();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_THREADS_H_
