#include <csignal>
#include <cstdio>

#include "platform/platform.h"
#include "scan/run_scan.h"
#include "text/run_error.h"

int main() {
  // A screen that goes away must not end the run: the log is the record.
  std::signal(SIGPIPE, SIG_IGN);
  msgscan::Platform platform = msgscan::ProcessPlatform();
  try {
    return msgscan::RunScan(platform);
  } catch (const msgscan::RunError& error) {
    std::fprintf(stderr, "msgscan: error %d at step %d: %s\n", error.code,
                 error.checkpoint,
                 std::string(msgscan::ErrorMessage(error.code).view()).c_str());
    return 1;
  }
}
