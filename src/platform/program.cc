#include "platform/program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "text/run_error.h"

extern char** environ;

namespace msgscan {

namespace {

class PosixProgramStarterImpl : public ProgramStarter {
 public:
  void Run(const std::string& program,
           const std::vector<std::string>& args) override {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // This program ignores Ctrl-C and broken pipes; the started one gets the
    // usual handling of both.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    int err = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(),
                            environ);
    posix_spawnattr_destroy(&attr);
    if (err == ENOMEM || err == EAGAIN) throw RunError(kOutOfMemory);
    if (err != 0) throw RunError(kIllegalFunctionCall);

    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

ProgramStarter& PosixProgramStarter() {
  static PosixProgramStarterImpl starter;
  return starter;
}

}  // namespace msgscan
