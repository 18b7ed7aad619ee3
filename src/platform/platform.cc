/*
 * Bundles the process's services into one Platform whose members refer to them.
 */
#include "platform/platform.h"

namespace msgscan {

Platform ProcessPlatform() {
  // One flag is shared, so console, programs and run see the same stop.
  StopFlag& stop = SignalStopFlag();
  ThreadStarter& threads = PosixThreadStarter();
  return Platform{PosixFileSystem(),
                  ProcessConsole(stop, threads),
                  SystemClock(),
                  ProcessEnvironment(),
                  PosixProgramStarter(stop),
                  SystemCharsets(),
                  stop,
                  threads,
                  {}};
}

}  // namespace msgscan
