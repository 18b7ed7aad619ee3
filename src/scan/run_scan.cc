// The run follows one fixed sequence: start-up, the record loop, shutdown.
// Each step runs its work through InStep, so an error report names the step
// that failed.
//
#include "scan/run_scan.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/base_file.h"
#include "base/message_base.h"
#include "base/packet.h"
#include "gather/folder_source.h"
#include "gather/gather.h"
#include "platform/errno_map.h"
#include "scan/line_writer.h"
#include "scan/log_writer.h"
#include "scan/personal.h"
#include "scan/record_loop.h"
#include "scan/state_folder.h"
#include "scan/stream_source.h"
#include "screen/charset.h"
#include "screen/screen.h"
#include "seen/seen_set.h"
#include "seen/seen_state.h"
#include "shell/listing.h"
#include "shell/read_ahead.h"
#include "shell/stamp_ahead.h"
#include "text/ascii.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// What an area shows into a pipe is held back until its lock is let go, up
// to this much (about 200,000 lines); past it, it goes out as it comes.
constexpr size_t kMostHeldOfAnArea = 16 << 20;

// The longest name of a file in a directory (NAME_MAX on Linux).
constexpr size_t kLongestFileName = 255;

// Where the area's messages come from: the gathered stream, the folder read
// in place, or the base (in `run`); and what reading them missed.
struct AreaSource {
  Gathered gathered;
  std::optional<StreamSource> stream;
  std::optional<FolderSource> folder;
  MessageSource* messages = nullptr;
  // Under --new, which files the folder's names led to before it was read:
  // a run under which they changed (a folder renumbered while it was read)
  // may have missed a message that moved to a name already read.
  std::optional<uint64_t> listed;
  // The same once the stream is gathered: what was read is in it then,
  // whatever comes to the folder afterwards.
  std::optional<shell::StampAhead> gathered_listed;
};

// One area's run as one object: what it is asked, what it shows and
// writes, and what it has open, each part owned here and closed here; its
// steps, in their order, are its methods. Every failure leaves a step
// through an exception with the files still open, for the trap.
struct AreaRun final : OpenFiles {
  Platform& platform;
  RunOutput& output;
  const RunOptions& options;
  const Area* area;  // null for the run in the current folder alone
  // The area's kind, and for a base its name in its folder.
  BaseKind kind = BaseKind::kMsg;
  std::string base_name = {};
  // The names of the area's own files.
  std::string log_name = kLogName;
  StateNames state_names = {};
  // Whether this run is the report, which alone writes the log, and
  // whether it gathers the stream (in the current folder alone): the
  // others read the messages in place.
  bool writes_log = true;
  bool gathers = true;

  KludgeReader kludges = {};
  MessageCounts counts = {};
  // Under --new: what the folder held at the last run.
  std::optional<SeenSet> seen = {};
  // The first file the gathering could not copy, if one.
  std::optional<RunError> failed_copy = {};

  // What is open, in the order it closes: the folder's lock, the messages
  // (the gathered stream, or the base read in place), the log, and under
  // --new the commit, whose temporary state takes the log lines until the
  // commit (`pending`).
  std::unique_ptr<FileSystem> own_folder = {};
  std::unique_ptr<Lock> lock = {};
  std::unique_ptr<File> stream = {};
  std::unique_ptr<MessageBase> base = {};
  // A packet's own facts, for its JSON lines.
  std::optional<RecordFacts::Packet> packet = {};
  std::unique_ptr<LogWriter> log = {};
  std::unique_ptr<SeenCommit> commit = {};
  std::unique_ptr<LogWriter> pending = {};
  bool committed = false;
  // Under --stats --new: the area's statistics are shown.
  bool stats_shown = false;

  AreaRun(Platform& platform, RunOutput& output, const RunOptions& options,
          const Area* area)
      : platform(platform), output(output), options(options), area(area) {}

  Screen& screen() { return output.screen(); }
  // Where the run's own files lie: the area's folder in the state folder,
  // or the folder of the messages (for the run in the current folder).
  FileSystem& own() { return own_folder ? *own_folder : platform.files; }
  // Where the record lines go: the log, or under --new the commit's lines;
  // null for a run that writes no log.
  LogWriter* report_log() {
    return pending ? pending.get() : log ? log.get() : nullptr;
  }

  void CloseAll() override {
    std::optional<RunError> failure;
    for (Closable* file :
         {static_cast<Closable*>(stream.get()),
          static_cast<Closable*>(base.get()), static_cast<Closable*>(log.get()),
          static_cast<Closable*>(commit.get())}) {
      if (!file) continue;
      try {
        file->Close();
      } catch (const RunError& error) {
        if (!failure) failure = error;
      }
    }
    if (failure) throw *failure;
  }

  // Commits what the run has met (all the folder's messages when `whole`)
  // with the lines it logged, once.
  void Commit(bool whole) {
    if (!commit || committed) return;
    committed = true;
    std::optional<RunError> unsynced;
    if (pending) {
      std::unique_ptr<LogWriter> lines = std::move(pending);
      unsynced = commit->Commit(lines->TakeFile(), *log, *seen, whole);
    } else {
      unsynced = commit->CommitAlone(*seen, whole);
    }
    if (unsynced) {
      platform.console.WriteError(
          "msgscan: warning: the folder was not synced after the commit, "
          "which stands: " +
          ErrorReason(*unsynced) + "\n");
    }
  }

  // Whether the run's messages reach their reader through its output, which
  // is written before the state is committed: a reader under --new that
  // writes no log (the JSON lines, --to-me, a named reader), but for the
  // statistics, which are shown once the area is done.
  bool DeliversBeforeCommit() const {
    return seen && !writes_log && !output.stats();
  }
  // Writes out what the output holds and waits for it; raises its failure.
  // Every message met has then reached the reader.
  void Deliver();
  // After a failure: the state of what reached the reader, committed where
  // it can be, so that the next run gives none of it again.
  void CommitDelivered();

  // The steps.
  // Start-up, the record loop and shutdown; every failure leaves through an
  // exception with the files still open in `run`.
  int Steps(const GatherCommands& commands);
  // Clears the screen of the run alone, titles an area's, locks the folder
  // and reads what the last --new run saw.
  void StartUp();
  // Takes the lock that keeps another run of the same reader out: the
  // report's is the folder's (a base's, its log's), another reader's its own
  // state's, which no report run waits for. A reader without --new keeps no
  // state and takes none. A lock that another run holds is waited for, a
  // bounded time: the daily and the hourly cron lines start at one minute.
  void TakeLock();
  // Checks that a base is there, and opens the area's folder of the state
  // folder, where its own files lie (none for the run in the current
  // folder, or a reader that keeps no state).
  void OpenOwnFolder();
  void OpenSource(const GatherCommands& commands, AreaSource& from);
  // Opens the log of the report (under --new, the commit with its lines),
  // or the commit of another reader's state.
  void OpenReport();
  // The record loop over `source`, its log written in runs.
  void Report(MessageSource& source);
  // After the record loop: the base's check, the delivery, the statistics,
  // the commit and closing the files; the run's status.
  int ShutDown(AreaSource& from);
  // After the report: whether it met every message the area holds, for the
  // commit. A message that could not be gathered was not met, but may still
  // be there (under another name, for one renamed since the listing); so may
  // one of a folder whose names changed meanwhile.
  bool MetEvery(AreaSource& from);
  // The trap's end of the run: the report, and the key wait of the run alone.
  int Trap(const RunError& error);
  // The end of a run that was asked to stop, at a safe point: the log gets
  // what its buffer holds (whole lines), under --new with the state of what
  // the run met, the files are closed, and the status is the signal's. A
  // failure while closing is reported as any other.
  int EndStopped(int signal);
  // "msgscan: AREA: another run has it; `done` 30 s for it to end".
  std::string WaitLine(const char* done) const;
  // The failure to take the lock, in the reader's words, said after the
  // `waited` milliseconds of a wait.
  RunError ForReader(RunError error, int waited) const;
};

// How often a run looks again at a lock that another run holds.
constexpr int kLockPoll = 250;

std::string AreaRun::WaitLine(const char* done) const {
  std::string line = "msgscan: ";
  if (area) line += Printable(area->Called()) + ": ";
  // The wait is set in whole seconds (MSGSCAN_LOCK_WAIT).
  return line + "another run has it; " + done + " " +
         std::to_string(options.lock_wait_ms / 1000) + " s for it to end\n";
}

RunError AreaRun::ForReader(RunError error, int waited) const {
  if (error.words != kAnotherRun) return error;
  if (waited > 0) platform.console.WriteError(WaitLine("waited"));
  error.words = !writes_log              ? kAnotherReader
                : kind != BaseKind::kMsg ? kAnotherRunOnBase
                                         : kAnotherRun;
  return error;
}

void AreaRun::TakeLock() {
  if (!writes_log && !options.new_only) return;
  FileSystem& files = platform.files;
  const auto take = [&] {
    // Each reader's folder of the state folder is its own, and its lock.
    if (own_folder) return own_folder->LockDirectory();
    if (!writes_log) return files.LockFile(state_names.lock);
    return kind == BaseKind::kMsg ? files.LockDirectory()
                                  : files.LockFile(log_name);
  };
  for (int waited = 0; !lock; waited += kLockPoll) {
    try {
      lock = take();
    } catch (RunError& error) {
      if (error.words != kAnotherRun || waited >= options.lock_wait_ms) {
        throw ForReader(error, waited);
      }
      // Said where someone waits for the run; cron hears only a failure.
      if (waited == 0 && platform.console.IsTerminal()) {
        platform.console.WriteError(WaitLine("waiting up to"));
      }
      // A signal ends the wait at once (it cuts the pause short): nothing
      // is open yet, so nothing is committed.
      platform.stop.StopIfRequested();
      platform.clock.Pause(kLockPoll);
      platform.stop.StopIfRequested();
    }
  }
  if (!lock->held()) {
    platform.console.WriteError(
        "msgscan: the folder cannot be locked here; another run in it at "
        "the same time would not be kept out\n");
  }
}

void AreaRun::OpenOwnFolder() {
  if (kind != BaseKind::kMsg) {
    // A base whose name leaves no room for its own files' names fails
    // here, with or without --new, and not once a state is to be written.
    for (const std::string& name : {state_names.temp, state_names.lock}) {
      if (name.size() > kLongestFileName) RaiseErrno(ENAMETOOLONG, name);
    }
    // Nothing of ours is made for a base that is not there.
    const std::string first = BaseFileName(kind, base_name);
    if (base_name.empty() || !platform.files.Exists(first)) {
      RaiseErrno(ENOENT, first);
    }
  }
  // An area's own files lie in its folder of the state folder, under
  // their plain names, out of the tosser's way.
  if (area && !options.state_folder.empty() &&
      (writes_log || options.new_only)) {
    own_folder = OpenAreaState(platform.files, options.state_folder, *area,
                               options.ReaderName(), base_name);
    log_name = kLogName;
    state_names = StateNames::Of("", "");
  }
}

void AreaRun::StartUp() {
  Screen& screen = output.screen();
  if (!area) {
    if (TerminalCanClear(platform.environment.Get("TERM"))) screen.Clear();
    // Warnings come after the clear, so that they stay on the screen.
    if (output.charset().unknown_setting) {
      platform.console.WriteError(UnknownCharsetWarning(output.charset()));
    }
  } else if (options.quiet) {
    // A quiet run shows an area only when it has something to show.
    screen.HoldBack(area->TitleLine(), true);
  } else {
    // A title is never broken, however long its folder's path.
    screen.WriteRow(area->TitleLine());
  }
  OpenOwnFolder();
  // Two runs in one directory would rebuild the stream under each other;
  // a base's run shares its directory with the other bases' runs.
  TakeLock();
  if (own_folder) {
    TakeOverEarlierFiles(platform.files, *own_folder, options.ReaderName(),
                         base_name);
  }
  if (options.new_only) {
    CheckStatePlaces(own(), state_names);
    if (options.reset) {
      DropUnfinishedCommit(own(), state_names);
      seen.emplace();
    } else {
      seen.emplace(
          LoadSeenState(own(), writes_log ? log_name : "", state_names));
    }
  }
}

void AreaRun::OpenReport() {
  if (writes_log) log = OpenLog(own(), log_name);
  if (seen) {
    commit = std::make_unique<SeenCommit>(own(), state_names);
    // The lines wait in the temporary state until the commit.
    if (log) {
      pending = std::make_unique<LogWriter>(commit->TakePending());
    }
  }
}

void AreaRun::Report(MessageSource& source) {
  Screen& screen = output.screen();
  LogWriter* const written = report_log();
  LineWriter lines(screen, written, &platform.charsets);
  MessageCharsets charsets(platform.charsets, output.charset().name);
  // A quiet run shows the header only above a line; under --new an area
  // with nothing new logs none. The statistics have no header.
  const CivilTime now = RoundedLocalTime(platform.clock.Now());
  if (!output.stats()) {
    lines.WriteHeader(now, options.quiet, options.new_only);
  }

  std::optional<PersonalMail> personal;
  if (!options.names.empty()) {
    personal.emplace(options.names, platform.charsets, output.charset().name);
  }
  const LoopOptions loop{
      .personal = personal ? &*personal : nullptr,
      .json = output.json(),
      .area = area ? std::string_view(area->name) : "",
      .folder = area ? std::string_view(area->path) : ".",
      .base = kind,
      .seen = seen ? &*seen : nullptr,
      // Only a screen that decodes them, the JSON lines and the sysop's
      // names look at the fields themselves, and at what the kludges say.
      .kludges = options.json || options.stats || personal ? KludgeUse::kAlways
                 : screen.DrawsFields() ? KludgeUse::kToDecode
                                        : KludgeUse::kNever,
      .to_me = options.to_me && personal,
      .netmail = area && area->netmail,
      .errors = &platform.console,
      .called = area ? std::string_view(area->Called()) : "",
      .stats = output.stats(),
      .today = now,
      .charsets = &charsets,
      .packet = packet ? &*packet : nullptr,
  };
  if (!written) {
    ReportMessages(source, lines, kludges, platform.stop, loop, counts);
    return;
  }
  // The log's full buffers are written in runs while the messages are
  // read; a failed write is met where a run goes out, at the latest here.
  // The count after a failed write is the trap's to take (Trap).
  written->WriteInRuns(counts.messages);
  try {
    ReportMessages(source, lines, kludges, platform.stop, loop, counts);
  } catch (...) {
    // A failed log write that came first is the one to report.
    written->EndRuns();
    throw;
  }
  written->EndRuns();
}

void AreaRun::OpenSource(const GatherCommands& commands, AreaSource& from) {
  const bool json = output.json() != nullptr;
  // Whether the folder changed while it was read: its listing's stamp now
  // is held against the one at the end (MetEvery). The gathering and the
  // folder source take it as they list the folder; an interpreter named by
  // COMSPEC lists it itself, so it is taken here.
  const bool stamps = seen && kind == BaseKind::kMsg;
  if (stamps && gathers && platform.environment.Get("COMSPEC")) {
    from.listed =
        shell::ListingStamp(*platform.files.OpenDirectory(), kMessagePattern);
  }
  if (kind == BaseKind::kPacket) {
    PacketFacts facts;
    base = OpenPacket(platform.files, base_name, &facts);
    packet = RecordFacts::Packet{.type = PacketTypeName(facts.type),
                                 .orig = facts.orig,
                                 .dest = facts.dest,
                                 .made = facts.made};
    from.messages = base.get();
  } else if (kind != BaseKind::kMsg) {
    base = OpenMessageBase(kind, platform.files, base_name, &platform.clock);
    from.messages = base.get();
  } else if (gathers) {
    from.gathered = GatherMessages(commands, platform, screen(),
                                   options.quiet || json, json);
    if (stamps && !from.listed) {
      from.listed = from.gathered.listed
                        ? *from.gathered.listed
                        : shell::ListingStamp(*platform.files.OpenDirectory(),
                                              kMessagePattern);
    }
    if (stamps) {
      from.gathered_listed.emplace(platform.files, &platform.threads,
                                   kMessagePattern);
    }
    stream = platform.files.Open(kStreamName, OpenMode::kReadCreate);
    // The stream's length is taken here, once.
    from.messages = &from.stream.emplace(*stream, from.gathered.bounds);
  } else {
    from.messages = &from.folder.emplace(
        platform.files, &platform.threads,
        shell::ReadAhead::ThreadsFor(platform.environment.Processors()),
        &platform.console, area ? area->Called() : std::string());
    if (stamps) from.listed = from.folder->listed();
  }
}

bool AreaRun::MetEvery(AreaSource& from) {
  if (from.folder) {
    from.gathered.failed_copy = from.folder->first_failure();
    from.gathered.missed_file =
        !from.folder->whole() && !from.gathered.failed_copy;
  }
  if (!from.gathered.whole()) return false;
  if (!from.listed) return true;
  const uint64_t now =
      from.gathered_listed
          ? from.gathered_listed->Take()
          : shell::ListingStamp(*platform.files.OpenDirectory(),
                                kMessagePattern);
  return *from.listed == now;
}

int AreaRun::Steps(const GatherCommands& commands) {
  AreaSource from;
  InStep(kStepStartUp, [&] {
    StartUp();
    OpenSource(commands, from);
    OpenReport();
    Report(*from.messages);
  });
  return InStep(kStepPassOver, [&] { return ShutDown(from); });
}

int AreaRun::ShutDown(AreaSource& from) {
  // A base changed under the run in a way that may mix two of its states
  // is not committed: the next run reads it again.
  if (base) base->CheckUnchanged();
  if (DeliversBeforeCommit()) Deliver();
  // The statistics of what a --new run counted are shown before it is
  // committed: a run that fails between the two counts it again, never
  // not at all.
  if (output.stats() && seen) {
    ShowAreaStats(platform, *output.stats(), options,
                  area ? area->StatsTitle() : "the current folder",
                  area ? area->Called() : ".", 0);
    stats_shown = true;
  }
  Commit(MetEvery(from));
  CloseAll();
  screen().Flush();
  if (output.json()) output.json()->Flush();
  // Output that did not reach its file (a full disk) is a failure; a
  // reader that went away (a closed pipe) is not.
  if (const int error = platform.console.TakeOutputError()) {
    throw ErrnoError(error, "standard output");
  }
  // A file that could not be gathered is missing from the report: its own
  // line said why, and the status says that something is missing.
  failed_copy = from.gathered.failed_copy;
  return failed_copy ? failed_copy->code : 0;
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

void AreaRun::Deliver() {
  JsonLines* json = output.json();
  screen().Flush();
  if (json) json->Flush();
  if ((json && json->gone()) || screen().OutputGone()) {
    throw OutputGoneError(platform.console.TakeOutputError());
  }
  seen->Delivered();
}

void AreaRun::CommitDelivered() {
  // Only the JSON lines tell which messages reached the reader; a screen
  // reader's failed run leaves the old state.
  if (!DeliversBeforeCommit() || !output.json() || !commit || committed) {
    return;
  }
  // What waits to be sent was not given: it is given again.
  output.json()->Discard();
  seen->ForgetUndelivered();
  try {
    Commit(false);
  } catch (...) {
    // The run's own failure is the one to report.
  }
}

int AreaRun::Trap(const RunError& error) {
  // After a failed log write, wherever it was met, the count is of the
  // messages whose lines reached the log.
  for (const LogWriter* written : {log.get(), pending.get()}) {
    if (!written) continue;
    if (const std::optional<int64_t> logged = written->messages_logged()) {
      counts.messages = *logged;
    }
  }
  CommitDelivered();
  const bool wait = !area && !options.json;
  return TrapError(error, screen(), platform.console, *this, wait,
                   area ? area->Called() : std::string_view());
}

int AreaRun::EndStopped(int signal) {
  Console& console = platform.console;
  try {
    InStep(kStepPassOver, [&] {
      // What was read is given before its state is committed. The
      // statistics of a stopped area are not shown: nothing of it is
      // committed.
      if (DeliversBeforeCommit()) Deliver();
      if (!output.stats()) Commit(false);
      CloseAll();
    });
  } catch (const RunError& error) {
    return Trap(error);
  }
  screen().Flush();
  console.WriteError(std::string("msgscan: stopped by ") + SignalName(signal) +
                     "\n");
  return 128 + signal;
}

}  // namespace

std::string OutcomeOf(const RunError& error) {
  // A few plain words, for a summary that fits a mail: the whole reason is
  // said once, on standard error. Said without building a line: there may
  // be no memory to build one.
  if (error.code == kOutOfStringSpace) return "out of memory";
  if (error.words == kAnotherRun || error.words == kAnotherRunOnBase ||
      error.words == kAnotherReader) {
    return "another run has it";
  }
  if (error.words == kBaseChanging) return "being written";
  if (error.code == kDamagedFile) return "damaged";
  if (error.err == ENOENT || error.err == ENOTDIR) return "not found";
  if (error.err == EACCES || error.err == EPERM) return "permission denied";
  std::string words(ErrorMessageText(error.code));
  words[0] = AsciiLower(words[0]);
  return words;
}

DefaultCharset RunCharset(Platform& platform) {
  return ChooseDefaultCharset(platform.environment.Get("MSGSCAN_CHARSET"),
                              platform.charsets);
}

AreaResult RunArea(Platform& platform, RunOutput& output,
                   const RunOptions& options, const Area* area) {
  CatchNoMemory();
  const GatherCommands commands;
  AreaRun run(platform, output, options, area);
  if (area && area->kind != BaseKind::kMsg) {
    // A base's own files lie beside its files, named after it.
    run.kind = area->kind;
    run.base_name = PlaceOf(area->path).name;
    run.log_name = run.base_name + "." + kLogName;
  }
  run.state_names = StateNames::Of(run.base_name, options.ReaderName());
  run.writes_log = options.WritesLog();
  // The tosser's folders are read in place: only the run in the current
  // folder alone rebuilds its stream.
  run.gathers = run.writes_log && !area;
  AreaResult result;
  // The trap: from here on every failure ends in TrapError, after the record
  // line it interrupted.
  try {
    result.status = run.Steps(commands);
    if (run.failed_copy) {
      result.outcome = run.gathers ? "a file not copied" : "a file not read";
    }
  } catch (const RunStopped& stopped) {
    result.status = run.EndStopped(stopped.signal);
    result.outcome = "stopped";
  } catch (const RunError& error) {
    result.status = run.Trap(error);
    result.outcome = OutcomeOf(error);
  } catch (const std::bad_alloc& failure) {
    RunError error(kOutOfStringSpace, StepOf(failure));
    error.words = "out of memory";
    result.status = run.Trap(error);
    result.outcome = OutcomeOf(error);
  }
  // What a quiet run held back and did not show goes with the area.
  output.screen().DropHeldBack();
  result.counts = run.counts;
  result.stats_shown = run.stats_shown;
  return result;
}

RunOutput::RunOutput(Platform& platform, const RunOptions& options)
    : console_{platform.console},
      charset_(RunCharset(platform)),
      // Only the report's lock is one that other runs wait for, while a
      // reader without a log gives its messages before it commits them.
      holds_(platform.console.IsPipe() && options.WritesLog()),
      silent_(platform.console),
      screen_(options.json || options.stats ? static_cast<Console&>(silent_)
                                            : platform.console,
              platform.environment.Utf8Locale(), platform.charsets,
              charset_.name) {
  // Before anything is shown: what the trap's report needs.
  SetAsideForTrap(platform.console);
  screen_.AllowMarks(TerminalCanClear(platform.environment.Get("TERM")));
  const CivilTime today = RoundedLocalTime(platform.clock.Now());
  if (options.stats) {
    stats_.emplace(platform.charsets,
                   PeriodOf(options.days, options.since, options.until, today),
                   StatsLook{.top = options.top,
                             .utf8 = platform.environment.Utf8Locale(),
                             .charsets = &platform.charsets,
                             .node = options.node},
                   !options.html.empty());
  } else if (options.json) {
    json_.emplace(platform.console, platform.charsets);
  }
}

void RunOutput::HoldArea() {
  if (holds_) console_.console.Hold(kMostHeldOfAnArea);
}

RunOutput::Held::~Held() {
  try {
    console.Release();
  } catch (...) {
    // Nothing may leave a destructor; the run's own failure is reported.
  }
}

namespace {

// The temporary names a page is tried under before it is renamed over
// FILE: FILE.new, then FILE.new.1 and on.
constexpr int kPageTemporaries = 100;

// The page of --html=FILE, through a new file beside it that is renamed
// over it, so that a web server never serves half a page. The file is made
// anew (a name someone else holds, a link among them, is passed over and
// left as it is).
void WriteStatsPage(Platform& platform, NodeStats& stats,
                    const std::string& path) {
  FileSystem& files = platform.files;
  const std::string page = stats.Html();
  std::string temp;
  std::unique_ptr<File> file;
  for (int i = 0; !file; ++i) {
    temp = path + ".new" + (i == 0 ? "" : "." + std::to_string(i));
    try {
      file = files.Open(temp, OpenMode::kCreateNew);
    } catch (const RunError& error) {
      if (error.err != EEXIST || i + 1 == kPageTemporaries) throw;
    }
  }
  try {
    file->Append(page.data(), page.size());
    file->Sync();
    file->Close();
    files.Rename(temp, path);
  } catch (const RunError&) {
    // What this run made goes; the failure is the one to report.
    try {
      files.Remove(temp);
    } catch (const RunError&) {
    }
    throw;
  }
}

}  // namespace

void ShowAreaStats(Platform& platform, NodeStats& stats,
                   const RunOptions& options, const std::string& title,
                   const std::string& area, int status) {
  if (status != 0) {
    stats.BeginArea();
    return;
  }
  const std::string text = stats.EndArea(title, area, options.json);
  // Out before the area's state is committed.
  platform.console.Write(text.data(), text.size());
  platform.console.Flush();
}

int EndStats(Platform& platform, NodeStats& stats, const RunOptions& options) {
  if (stats.areas() > 1) {
    const std::string text = stats.All(options.json);
    platform.console.Write(text.data(), text.size());
  }
  platform.console.Flush();
  if (options.html.empty()) return 0;
  // Only a regular file is replaced: a link, a directory or a device is
  // none of the page's.
  const std::string& path = options.html;
  if (platform.files.Exists(path) && !platform.files.RegularFileSize(path)) {
    platform.console.WriteError("msgscan: --html=" + Printable(path) +
                                ": not a regular file, which is not "
                                "replaced; name a regular file or a new one\n");
    return kUsageStatus;
  }
  try {
    WriteStatsPage(platform, stats, options.html);
  } catch (const RunError& error) {
    platform.console.WriteError(ReasonLine(error));
    return error.code;
  }
  return 0;
}

int RunScanWith(Platform& platform, const RunOptions& options) {
  RunOutput output(platform, options);
  const AreaResult result = RunArea(platform, output, options, nullptr);
  const int status = result.status;
  NodeStats* stats = output.stats();
  if (!stats) return status;
  if (!result.stats_shown) {
    ShowAreaStats(platform, *stats, options, "the current folder", ".", status);
  }
  return status != 0 ? status : EndStats(platform, *stats, options);
}

int RunScan(Platform& platform) {
  return RunScanWith(
      platform, RunOptions{.names = SysopNames(
                               platform.environment.Get("MSGSCAN_NAMES"), "")});
}

}  // namespace msgscan
