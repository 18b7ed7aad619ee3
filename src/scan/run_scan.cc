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
#include "scan/log_lines.h"
#include "scan/log_writer.h"
#include "scan/personal.h"
#include "scan/record_loop.h"
#include "scan/scanner.h"
#include "screen/charset.h"
#include "screen/held_record.h"
#include "screen/screen.h"
#include "seen/seen_set.h"
#include "seen/seen_state.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// What a run shows and writes, and what it reads its records with.
struct RunParts {
  Screen& screen;
  HeldRecord& record;
  KludgeReader& kludges;
  OpenFiles& open;
  const DefaultCharset& charset;
  const AreaOptions& options;
  int64_t messages = 0;
  RecordMarks marks;
  LogWriter* log = nullptr;
  // Under --new: what the folder held at the last run, and the commit with
  // the log lines it holds until then.
  std::optional<SeenSet> seen;
  SeenCommit* commit = nullptr;
  std::unique_ptr<LogWriter> pending;

  // Shows the record line that is held, if one is.
  void DrawHeld() { record.Draw(screen, kludges.found()); }

  // Commits what the run has met (all the folder's messages when `whole`)
  // with the lines it logged.
  void Commit(bool whole) {
    std::unique_ptr<LogWriter> lines = std::move(pending);
    commit->Commit(lines->TakeFile(), *log, *seen, whole);
  }
};

// Start-up, the record loop and shutdown; every failure leaves through an
// exception with the files still in `open`.
int RunSteps(Platform& platform, const GatherCommands& commands,
             RunParts& run) {
  Screen& screen = run.screen;
  OpenFiles& open = run.open;
  MarkStep(kStepStartUp);
  if (run.options.clear) {
    if (TerminalCanClear(platform.environment.Get("TERM"))) screen.Clear();
    // Warnings come after the clear, so that they stay on the screen.
    if (run.charset.unknown_setting) {
      platform.console.WriteError(UnknownCharsetWarning(run.charset));
    }
  }
  if (!run.options.title.empty()) {
    screen.WriteName(run.options.title);
    screen.EndLine();
  }
  // Two runs in one directory would rebuild the stream under each other.
  open.lock = platform.files.LockDirectory();
  if (!open.lock->held()) {
    platform.console.WriteError(
        "msgscan: the folder cannot be locked here; another run in it at "
        "the same time would not be kept out\n");
  }
  if (run.options.new_only) {
    if (run.options.reset) {
      DropUnfinishedCommit(platform.files);
      run.seen.emplace();
    } else {
      run.seen.emplace(LoadSeenState(platform.files, kLogName));
    }
  }
  Gathered gathered =
      GatherMessages(commands, platform, screen,
                     run.options.quiet || run.options.json != nullptr,
                     run.options.json != nullptr);
  StreamBounds& bounds = gathered.bounds;

  open.stream = platform.files.Open(kStreamName, OpenMode::kReadCreate);
  ScanState state;
  state.needRefill = true;
  state.endOfData = false;
  state.streamLength = open.stream->Length();
  state.chunkSize = kChunkSize;
  std::unique_ptr<LogWriter> log = OpenLog(platform.files, kLogName);
  run.log = log.get();
  open.log = std::move(log);
  LogWriter* report_log = run.log;
  if (run.seen) {
    // The lines wait in the temporary state until the commit.
    auto commit = std::make_unique<SeenCommit>(platform.files);
    run.commit = commit.get();
    open.seen = std::move(commit);
    run.pending = std::make_unique<LogWriter>(run.commit->TakePending());
    report_log = run.pending.get();
    run.marks.seen = &*run.seen;
  }
  Report report{screen, run.record, *report_log, {}, &run.messages};
  WriteHeader(report, RoundedLocalTime(platform.clock.Now()));

  std::optional<PersonalMail> personal;
  if (!run.options.names.empty()) {
    personal.emplace(run.options.names, platform.charsets, run.charset.name);
    run.marks.personal = &*personal;
  }
  // Only a screen that decodes them, the JSON lines and the sysop's names
  // look at the fields themselves, and at what the kludges say of them.
  if (run.options.json || run.marks.personal) {
    run.marks.kludges = KludgeUse::kAlways;
  } else {
    run.marks.kludges =
        screen.DrawsFields() ? KludgeUse::kToDecode : KludgeUse::kNever;
  }
  if (run.marks.kludges == KludgeUse::kNever) run.record.DrawAtOnce(&screen);
  run.marks.json = run.options.json;
  run.marks.area = run.options.json_area;
  run.marks.folder = run.options.folder;
  // The log's full buffers are written on a thread of their own while the
  // records are read; a failed write is met at the next buffer or here.
  report_log->WriteBehind(platform.threads, &run.messages);
  try {
    ReportRecords(state, *open.stream, report, bounds, run.kludges,
                  platform.stop, &run.marks);
  } catch (...) {
    // A failed log write that came first is the one to report.
    report_log->StopWritingBehind();
    throw;
  }
  report_log->StopWritingBehind();
  run.marks.personal = nullptr;

  MarkStep(kStepPassOver);
  // A message that could not be gathered was not met, but is still there.
  if (run.pending) run.Commit(!gathered.failed_copy);
  open.Close();
  run.DrawHeld();
  screen.Flush();
  // A file that could not be gathered is missing from the report: its own
  // line said why, and the status says that something is missing.
  return gathered.failed_copy ? gathered.failed_copy->code : 0;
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
// what its buffer holds (whole lines), under --new with the state of what
// the run met, the files are closed, and the status is the signal's. A
// failure while closing is reported as any other.
int EndStoppedRun(int signal, RunParts& run, Console& console) {
  MarkStep(kStepPassOver);
  run.DrawHeld();
  try {
    if (run.pending) run.Commit(false);
    run.open.Close();
  } catch (const RunError& error) {
    return TrapError(error, run.screen, console, run.open, run.options.wait,
                     run.options.area);
  }
  run.screen.Flush();
  console.WriteError(std::string("msgscan: stopped by ") + SignalName(signal) +
                     "\n");
  return 128 + signal;
}

}  // namespace

DefaultCharset RunCharset(Platform& platform) {
  return ChooseDefaultCharset(platform.environment.Get("MSGSCAN_CHARSET"),
                              platform.charsets);
}

AreaResult RunArea(Platform& platform, Screen& screen,
                   const DefaultCharset& charset, const AreaOptions& options) {
  MarkStep(kStepTrap);
  CatchNoMemorySteps();
  const GatherCommands commands;
  HeldRecord record;
  KludgeReader kludges;
  OpenFiles open;
  RunParts run{screen, record,  kludges, open,    charset,
               options, 0,     {},      nullptr, {},      nullptr, {}};
  AreaResult result;
  // The trap: from here on every failure ends in TrapError, after the record
  // line it interrupted.
  try {
    result.status = RunSteps(platform, commands, run);
  } catch (const RunStopped& stopped) {
    result.status = EndStoppedRun(stopped.signal, run, platform.console);
  } catch (const RunError& error) {
    run.DrawHeld();
    result.status = TrapError(error, screen, platform.console, open,
                              options.wait, options.area);
  } catch (const std::bad_alloc&) {
    RunError error(kOutOfStringSpace, TakeNoMemoryStep());
    error.words = "out of memory";
    run.DrawHeld();
    result.status = TrapError(error, screen, platform.console, open,
                              options.wait, options.area);
  }
  result.messages = run.messages;
  result.fresh = run.marks.fresh;
  result.to_you = run.marks.to_you;
  return result;
}

RunOutput::RunOutput(Platform& platform, bool json)
    : charset_(RunCharset(platform)),
      silent_(platform.console),
      screen_(json ? static_cast<Console&>(silent_) : platform.console,
              platform.environment.Utf8Locale(), platform.charsets,
              charset_.name) {
  screen_.AllowMarks(TerminalCanClear(platform.environment.Get("TERM")));
  if (json) json_.emplace(platform.console, platform.charsets, charset_.name);
}

int RunScanWith(Platform& platform, const AreaOptions& options, bool json) {
  MarkStep(kStepTrap);
  RunOutput output(platform, json);
  AreaOptions with_names = options;
  with_names.names = SysopNames(platform.environment.Get("MSGSCAN_NAMES"), "");
  with_names.json = output.json();
  if (json) with_names.wait = false;
  return RunArea(platform, output.screen(), output.charset(), with_names)
      .status;
}

int RunScan(Platform& platform) { return RunScanWith(platform, {}); }

}  // namespace msgscan
