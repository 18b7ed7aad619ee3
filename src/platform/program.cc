#include "platform/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stop.h"
#include "text/run_error.h"

extern char** environ;

namespace msgscan {

namespace {

class PosixProgramStarterImpl : public ProgramStarter {
 public:
  explicit PosixProgramStarterImpl(StopFlag& stop) : stop_(stop) {}

  void Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& folder, bool quiet) override {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // This program catches Ctrl-C and ignores broken pipes and the file
    // size limit's signal; the started one gets the usual handling of each.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    // An area's interpreter runs in the area's folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                       O_WRONLY, 0);
    }
    pid_t pid;
    int err = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(),
                            environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
      RunError error(err == ENOMEM || err == EAGAIN ? kOutOfMemory
                                                    : kIllegalFunctionCall);
      error.err = err;
      error.name = program;
      throw error;
    }

    // The interpreter shares the terminal, so Ctrl-C reaches it by itself;
    // a SIGTERM or SIGHUP sent to this program alone is passed on. The run
    // stops once the interpreter has ended.
    int status;
    bool passed_on = false;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      int signal = stop_.Signal();
      if (!passed_on && (signal == SIGTERM || signal == SIGHUP)) {
        ::kill(pid, signal);
        passed_on = true;
      }
    }
  }

 private:
  StopFlag& stop_;
};

}  // namespace

ProgramStarter& PosixProgramStarter(StopFlag& stop) {
  static PosixProgramStarterImpl starter(stop);
  return starter;
}

std::string RunningProgramPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace msgscan
