#ifndef MSGSCAN_PLATFORM_STOP_H_
#define MSGSCAN_PLATFORM_STOP_H_

namespace msgscan {

// A request to stop the run, made by SIGINT (Ctrl-C), SIGTERM or SIGHUP. The
// run looks at it at its safe points (after a file is copied, after a report
// line is written) and then ends cleanly: the log holds whole lines, the
// files are closed.

// What unwinds the run at a safe point when a stop was requested.
struct RunStopped {
  int signal;
};

class StopFlag {
 public:
  virtual ~StopFlag() = default;
  // The signal that asked the run to stop, or 0. Safe to ask from any
  // thread.
  virtual int Signal() = 0;
  // Throws RunStopped when a stop was requested.
  void StopIfRequested() {
    if (int signal = Signal()) throw RunStopped{signal};
  }
};

// The flag that the handlers of InstallStopHandlers set.
StopFlag& SignalStopFlag();

// Installs the handlers of the three signals, without SA_RESTART so that a
// blocking call returns, and ignores SIGPIPE (a screen that goes away must
// not cost a log line) and SIGXFSZ (a write past the file size limit is a
// failure to report, like a full disk). A signal that was ignored when the
// program started (under nohup, say) stays ignored. The handlers only record
// the signal.
void InstallStopHandlers();

// Ends the process as `signal` would have: with its default action, or, if
// that does not end it, returns the conventional status 128 + `signal`.
int ExitBySignal(int signal);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_STOP_H_
