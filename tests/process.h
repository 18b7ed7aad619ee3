#ifndef MSGSCAN_TESTS_PROCESS_H_
#define MSGSCAN_TESTS_PROCESS_H_

// Runs the real msgscan binary for the end-to-end tests: with pipes, or on a
// pseudo-terminal.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace msgscan::testing {

// Where a run keeps its areas' own files, in the folder it runs in
// (MSGSCAN_STATE), unless a test sets another.
inline constexpr char kStateFolder[] = ".state";

struct RunOptions {
  std::string dir;  // the working directory
  std::vector<std::string> args;
  // Added to, or replacing, the base environment (PATH, LANG=C.UTF-8, TZ=UTC,
  // TERM=xterm, MSGSCAN_STATE=DIR/.state);
  // an empty value removes the variable.
  std::map<std::string, std::string> env;
  std::string stdin_path = "/dev/null";  // empty: standard input closed
  // Standard output and error closed, as some daemons start their jobs.
  bool close_stdout = false;
  bool close_stderr = false;
  // Run as this user and group (needs root); -1 for unchanged.
  int uid = -1;
  int gid = -1;
  std::string program;  // empty: the msgscan binary under test
  // Signals the program starts with ignored, as under nohup.
  std::vector<int> ignored_signals;
  // The largest file the program may write, in bytes (RLIMIT_FSIZE); -1
  // for no limit. Past it a write fails with EFBIG when SIGXFSZ is ignored.
  long long file_size_limit = -1;
  // The most files the program may have open (RLIMIT_NOFILE); -1 for the
  // tests' own.
  int descriptor_limit = -1;
  // The most memory the program may map (RLIMIT_AS), in bytes; -1 for no
  // limit.
  long long address_space_limit = -1;
  // Standard output to this file in place of the pipe that is read (such
  // as /dev/full); empty for the pipe.
  std::string stdout_path;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool timed_out = false;
};

// Runs to the end (at most `limit`), collecting standard output and error.
RunResult RunProgram(const RunOptions& options,
                     std::chrono::seconds limit = std::chrono::seconds(30));

// A run on a pseudo-terminal of 80 columns, for what a user at a terminal
// sees and types.
class PtySession {
 public:
  explicit PtySession(const RunOptions& options);
  ~PtySession();

  // Reads what the program writes until `text` has appeared or `limit` has
  // passed; returns whether it appeared.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit);
  // Reads for `period`, for a program that is expected to stay quiet.
  void Drain(std::chrono::milliseconds period);
  void Type(const std::string& keys);
  // Whether the program has ended (without waiting).
  bool Ended();
  // Waits up to `limit` for the end; returns the exit status or -1.
  int WaitForEnd(std::chrono::milliseconds limit);
  int master() const { return master_; }
  pid_t pid() const { return pid_; }

  std::string screen;  // everything written to the terminal so far

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  bool ended_ = false;
};

// A run whose standard output is a pipe that is never read: once the pipe
// is full, the program is blocked writing to it.
class StalledRun {
 public:
  explicit StalledRun(const RunOptions& options);
  ~StalledRun();

  // Waits up to `limit` until the program is blocked in a write to its
  // standard output; returns whether it is.
  bool WaitUntilBlocked(std::chrono::milliseconds limit);
  void Signal(int signal);
  // Waits up to `limit` for the end; returns the exit status (128 + signal
  // for a run ended by one) or -1. Standard error is then in `err`.
  int WaitForEnd(std::chrono::milliseconds limit);

  std::string err;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
};

// The unprivileged user that root's tests run the program as.
inline constexpr int kNobody = 65534;

// Whether the program can be run as kNobody in `dir`: the tests run as root,
// the user can be taken on, and it can run the binary and write in `dir`.
bool CanRunAsNobody(const std::string& dir);

// Each line of a run's standard output `out`, parsed as JSON.
std::vector<nlohmann::json> JsonLinesOf(const std::string& out);

}  // namespace msgscan::testing

#endif  // MSGSCAN_TESTS_PROCESS_H_
