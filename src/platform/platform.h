#ifndef MSGSCAN_PLATFORM_PLATFORM_H_
#define MSGSCAN_PLATFORM_PLATFORM_H_

#include <string>

#include "platform/charsets.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/stop.h"
#include "platform/threads.h"

namespace msgscan {

// What the program uses of the operating system, in one place, so that a run
// can be given fakes.
struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  Environment& environment;
  ProgramStarter& programs;
  Charsets& charsets;
  // Read at the run's safe points; set by a signal, or by a test.
  StopFlag& stop;
  ThreadStarter& threads;
  // The folder `files` is, for a program started there; empty for the
  // current one.
  std::string folder;
};

// The services of the running process.
Platform ProcessPlatform();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_PLATFORM_H_
