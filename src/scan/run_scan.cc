// The run follows one fixed sequence: start-up, the record loop, shutdown.
// Each step marks its checkpoint before it runs, so an error report names the
// step that failed.
//
#include "scan/run_scan.h"

#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "gather/gather.h"
#include "platform/stop.h"
#include "scan/log_lines.h"
#include "scan/log_writer.h"
#include "scan/record_loop.h"
#include "scan/scanner.h"
#include "screen/charset.h"
#include "screen/screen.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// Start-up, the record loop and shutdown; every failure leaves through an
// exception with the files still in `open`.
int RunSteps(Platform& platform, const GatherCommands& commands, Screen& screen,
             KludgeReader& kludges, OpenFiles& open) {
  MarkStep(1);
  screen.Clear();
  // Two runs in one directory would rebuild the stream under each other.
  open.lock = platform.files.LockDirectory();
  StreamBounds bounds = GatherMessages(commands, platform, screen);

  MarkStep(1);
  open.stream = platform.files.Open(kStreamName, OpenMode::kReadCreate);
  ScanState state;
  state.needRefill = true;
  state.endOfData = false;
  state.streamLength = open.stream->Length();
  state.chunkSize = kChunkSize;
  std::unique_ptr<LogWriter> log = OpenLog(platform.files, kLogName);
  LogWriter& log_writer = *log;
  open.log = std::move(log);
  Report report{screen, log_writer, {}};
  WriteHeader(report, RoundedLocalTime(platform.clock.Now()));

  ReportRecords(state, *open.stream, report, bounds, kludges);

  MarkStep(7);
  open.stream->Close();
  open.log->Close();
  screen.Flush();
  return 0;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

// The end of a run that was asked to stop, at a safe point: the log gets
// what its buffer holds (whole lines), the files are closed, and the status
// is the signal's. A failure while closing is reported as any other.
int EndStoppedRun(int signal, Screen& screen, Console& console,
                  OpenFiles& open) {
  MarkStep(7);
  try {
    if (open.stream) open.stream->Close();
    if (open.log) open.log->Close();
  } catch (const RunError& error) {
    return TrapError(error, screen, console, open);
  }
  screen.Flush();
  console.WriteError(std::string("msgscan: stopped by ") + SignalName(signal) +
                     "\n");
  return 128 + signal;
}

// The character set of messages that say nothing of theirs: MSGSCAN_CHARSET,
// named as a kludge would name it, or code page 437.
std::string DefaultCharset(Platform& platform) {
  std::optional<std::string> value =
      platform.environment.Get("MSGSCAN_CHARSET");
  if (!value || value->empty()) return kDefaultCharset;
  std::optional<std::string> name = CharsetName(*value, -1);
  if (name && name->empty()) return kDefaultCharset;
  if (name && (DecodedByTheProgram(*name) || platform.charsets.Open(*name))) {
    return *name;
  }
  platform.console.WriteError(
      "msgscan: MSGSCAN_CHARSET names no character set known here; "
      "CP437 is used\n");
  return kDefaultCharset;
}

}  // namespace

int RunScan(Platform& platform) {
  MarkStep(0);
  const GatherCommands commands;
  // The screen draws each record line from what the reader found in its
  // text, so the reader outlives it.
  KludgeReader kludges;
  Screen screen(platform.console, platform.environment.Utf8Locale(),
                platform.charsets, DefaultCharset(platform));
  OpenFiles open;
  // The trap: from here on every failure ends in TrapError.
  try {
    return RunSteps(platform, commands, screen, kludges, open);
  } catch (const RunStopped& stopped) {
    return EndStoppedRun(stopped.signal, screen, platform.console, open);
  } catch (const RunError& error) {
    return TrapError(error, screen, platform.console, open);
  } catch (const std::bad_alloc&) {
    return TrapError(RunError(kOutOfStringSpace), screen, platform.console,
                     open);
  }
}

}  // namespace msgscan
