/*
 * Starts the program under test in a forked child and watches it from the parent through pipes, a
 * pseudo-terminal or a pipe left unread. Each kind of run builds a Launch before the fork; the
 * child then gets its standard streams and ends in Exec, which applies the options. The parent
 * works against a steady-clock deadline, reaps the child with waitpid and has DecodeStatus turn
 * the result into one number. The two session classes note a reaped child in ended_, so their
 * destructors kill only one not yet reaped.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace msgscan::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Nothing is taken from the test's own environment, so what the calling shell exports does not
// reach a run.
std::vector<std::string> Environment(const RunOptions& options) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"LANG", "C.UTF-8"},
      {"TZ", "UTC"},
      {"TERM", "xterm"},
      // The areas' own files stay in the test's folder, never the home's.
      {"MSGSCAN_STATE", options.dir + "/" + kStateFolder},
  };
  for (const auto& [name, value] : options.env) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  std::vector<std::string> list;
  for (const auto& [name, value] : env) list.push_back(name + "=" + value);
  return list;
}

// What execve takes, built in the parent: a test may have threads that
// allocate, and a child forked while one of them holds the allocator's lock
// would hang in its first allocation.
struct Launch {
  explicit Launch(const RunOptions& options)
      : program(options.program.empty() ? MSGSCAN_BINARY : options.program),
        args(options.args),
        env(Environment(options)) {
    // Both lists point into the strings held here, so those must not change or move afterwards,
    // and a copied Launch would point into the original. execve needs the closing null pointers.
    argv.push_back(program.data());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// In the child: everything but the standard streams is set; never returns.
// Only calls that are safe after fork() in a threaded process.
[[noreturn]] void Exec(const RunOptions& options, const Launch& launch) {
  // Comes before the user changes, so the parent's rights apply, and before execve, so a relative
  // program path is looked up from options.dir.
  if (::chdir(options.dir.c_str()) != 0) _exit(126);
  // The groups go first: once root's user id is given up, the process may no longer change them.
  if (options.gid >= 0) {
    ::setgroups(0, nullptr);
    if (::setresgid(options.gid, options.gid, options.gid) != 0) _exit(126);
  }
  if (options.uid >= 0 &&
      ::setresuid(options.uid, options.uid, options.uid) != 0) {
    _exit(126);
  }
  // The tests' own signal settings must not leak into the program.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  // An ignored signal stays ignored across execve. This follows the resets above so that SIGPIPE
  // and SIGINT can be listed too.
  for (int signal : options.ignored_signals) ::signal(signal, SIG_IGN);
  if (options.file_size_limit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(options.file_size_limit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.address_space_limit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(options.address_space_limit);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  if (options.descriptor_limit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(options.descriptor_limit);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  ::execve(launch.program.c_str(), launch.argv.data(), launch.envp.data());
  _exit(127);
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult RunProgram(const RunOptions& options, std::chrono::seconds limit) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these descriptors out of the program, while the copies that dup2 makes on
  // 1 and 2 lack the flag and stay open.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    return RunResult{};
  }
  const Launch launch(options);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = options.stdin_path.empty()
                 ? -1
                 : ::open(options.stdin_path.c_str(), O_RDONLY);
    if (in >= 0) {
      ::dup2(in, 0);
    } else {
      ::close(0);
    }
    ::dup2(out[1], 1);
    if (!options.stdout_path.empty()) {
      const int to = ::open(options.stdout_path.c_str(), O_WRONLY);
      if (to < 0) _exit(126);
      ::dup2(to, 1);
    }
    ::dup2(err[1], 2);
    if (options.close_stdout) ::close(1);
    if (options.close_stderr) ::close(2);
    Exec(options, launch);
  }
  ::close(out[1]);
  ::close(err[1]);
  RunResult result;
  auto deadline = Clock::now() + limit;
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  // Both pipes are watched together, since a program blocked on a full one could not go on. The
  // loop ends at end of file on both, not at the child's exit, so a process left behind with a
  // pipe open holds it until the limit.
  while (open_fds > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data is read as well: that read returns 0, which closes the pipe below.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char block[65536];
      ssize_t got = ::read(fds[i].fd, block, sizeof block);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(block, got);
      } else {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so the other pipe keeps its index.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = DecodeStatus(status);
  return result;
}

PtySession::PtySession(const RunOptions& options) {
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  // forkpty makes the terminal the child's standard streams, so stdin_path, stdout_path and the
  // two close options have no effect here.
  const Launch launch(options);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) Exec(options, launch);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtySession::WaitFor(const std::string& text,
                         std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  // The whole of `screen` is searched, so text shown earlier matches at once; to wait for a
  // repeat, a test has to clear `screen` first.
  while (screen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) return false;
    struct pollfd fd = {master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char block[4096];
    ssize_t got = ::read(master_, block, sizeof block);
    if (got > 0) {
      screen.append(block, got);
    } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
      // The terminal is closed once the program has ended.
      return screen.find(text) != std::string::npos;
    }
  }
  return true;
}

void PtySession::Drain(std::chrono::milliseconds period) {
  // A text with NUL bytes is not expected on a screen, so WaitFor reads for the whole period, or
  // until the terminal closes. The length is given because a C string would end at the first NUL.
  WaitFor(std::string("\0never\0", 7), period);
}

void PtySession::Type(const std::string& keys) {
  ssize_t put = ::write(master_, keys.data(), keys.size());
  (void)put;
}

bool PtySession::Ended() {
  if (ended_) return true;
  int status;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = true;
    status_ = DecodeStatus(status);
  }
  return ended_;
}

int PtySession::WaitForEnd(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (!Ended()) {
    if (Clock::now() > deadline) return -1;
    // Reading while waiting keeps the program from blocking on a full terminal; the drain after
    // the loop collects its last output.
    Drain(std::chrono::milliseconds(20));
  }
  Drain(std::chrono::milliseconds(20));
  return status_;
}

bool CanRunAsNobody(const std::string& dir) {
  if (::geteuid() != 0) return false;
  // The ids are given up in a child because the test process could not become root again; the exit
  // status carries the answer back.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setgroups(0, nullptr);
    bool ok = ::setresgid(kNobody, kNobody, kNobody) == 0 &&
              ::setresuid(kNobody, kNobody, kNobody) == 0 &&
              ::access(MSGSCAN_BINARY, X_OK) == 0 &&
              ::access(dir.c_str(), W_OK | X_OK) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StalledRun::StalledRun(const RunOptions& options) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  const Launch launch(options);
  pid_ = ::fork();
  if (pid_ == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (options.close_stdout) ::close(1);
    if (options.close_stderr) ::close(2);
    Exec(options, launch);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Kept open though never read: closing it would make the program's writes fail instead of block.
  out_ = out[0];
  err_ = err[0];
}

StalledRun::~StalledRun() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool StalledRun::WaitUntilBlocked(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
  while (Clock::now() < deadline) {
    // While blocked in write(1, ...): "1 0x1 ...".
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char line[64] = {};
    if (fd >= 0) {
      ssize_t got = ::read(fd, line, sizeof line - 1);
      ::close(fd);
      // The file shows the system call's number, then its arguments in hex; write is number 1 on
      // x86-64, but not on every processor.
      if (got > 0 && std::strncmp(line, "1 0x1 ", 6) == 0) return true;
    }
    ::usleep(10000);
  }
  return false;
}

void StalledRun::Signal(int signal) { ::kill(pid_, signal); }

int StalledRun::WaitForEnd(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  int status = -1;
  while (Clock::now() < deadline) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      char block[4096];
      ssize_t got;
      // Standard error is read only after the end, so it has to fit in the pipe's buffer, or the
      // program blocks before it can finish.
      while ((got = ::read(err_, block, sizeof block)) > 0)
        err.append(block, got);
      return DecodeStatus(status);
    }
    ::usleep(5000);
  }
  return -1;
}

std::vector<nlohmann::json> JsonLinesOf(const std::string& out) {
  std::istringstream lines(out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) {
    // parse throws on a line that is not JSON, an empty one included.
    objects.push_back(nlohmann::json::parse(line));
  }
  return objects;
}

}  // namespace msgscan::testing
