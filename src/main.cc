// msgscan: reports the FidoNet stored messages of the current directory.
#include <csignal>

#include "platform/platform.h"
#include "scan/run_scan.h"

int main() {
  // Ctrl-C never interrupts a run; at the wait after an error report it is a
  // key like any other. A screen that goes away must not end the run either:
  // the log is the record.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  msgscan::Platform platform = msgscan::ProcessPlatform();
  return msgscan::RunScan(platform);
}
