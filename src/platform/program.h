#ifndef MSGSCAN_PLATFORM_PROGRAM_H_
#define MSGSCAN_PLATFORM_PROGRAM_H_

#include <string>
#include <vector>

#include "platform/stop.h"

namespace msgscan {

// Starts other programs.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `program` (a path; no shell is involved) with `args`, the
  // process's environment, standard input and output, in the folder
  // `folder` (the current one when empty), and waits for it to end. Its
  // exit status is not looked at. With `quiet`, its standard output goes to
  // /dev/null (its standard error stays). A program that cannot be started
  // for lack of memory or processes raises error 7; for any other reason,
  // error 5.
  virtual void Run(const std::string& program,
                   const std::vector<std::string>& args,
                   const std::string& folder = {}, bool quiet = false) = 0;
};

// Starts programs; a SIGTERM or SIGHUP that raises `stop` while one runs is
// passed on to it. The first call's flag holds.
ProgramStarter& PosixProgramStarter(StopFlag& stop);

// The full path of the running program; empty where the system does not
// say.
std::string RunningProgramPath();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_PROGRAM_H_
