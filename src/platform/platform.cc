#include "platform/platform.h"

namespace msgscan {

Platform ProcessPlatform() {
  return Platform{PosixFileSystem(),    ProcessConsole(),      SystemClock(),
                  ProcessEnvironment(), PosixProgramStarter(), SystemCharsets(),
                  SignalStopFlag(),     PosixThreadStarter()};
}

}  // namespace msgscan
