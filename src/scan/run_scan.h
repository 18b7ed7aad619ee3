#ifndef MSGSCAN_SCAN_RUN_SCAN_H_
#define MSGSCAN_SCAN_RUN_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>

#include "gather/gather.h"
#include "platform/platform.h"
#include "scan/record_loop.h"
#include "scan/run_options.h"
#include "screen/charset.h"
#include "screen/json_lines.h"
#include "screen/screen.h"
#include "stats/node_stats.h"

namespace msgscan {

// The name of the report log, in the current directory.
inline constexpr char kLogName[] = "echolog";

// What an area's run came to.
struct AreaResult {
  int status = 0;  // its exit status
  MessageCounts counts = {};
  // Why it failed, in plain words ("another run is scanning it"); empty
  // when it did not.
  std::string outcome = {};
  // Under --stats --new its statistics were shown, before its state was
  // committed: they are not to be shown again.
  bool stats_shown = false;
};

// What a summary says of an area that failed with `error`.
std::string OutcomeOf(const RunError& error);

// The charset that messages without one of their own are shown in, from
// MSGSCAN_CHARSET.
DefaultCharset RunCharset(Platform& platform);

// Where the report of a run goes: a screen on the console, or, under
// --json, JSON lines on the console and a screen that shows nothing (its
// errors still reach standard error), or under --stats the statistics and
// a screen that shows nothing. Marks go only to a terminal that takes
// escapes.
class RunOutput {
 public:
  RunOutput(Platform& platform, const RunOptions& options);
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  const DefaultCharset& charset() const { return charset_; }
  Screen& screen() { return screen_; }
  // The JSON lines, under --json; null otherwise.
  JsonLines* json() { return json_ ? &*json_ : nullptr; }
  // The statistics, under --stats; null otherwise.
  NodeStats* stats() { return stats_ ? &*stats_ : nullptr; }
  // Holds what an area shows, when standard output is a pipe, until
  // ReleaseArea (after its lock is let go), so that a reader that stops
  // reading (a pager left open) keeps no later run out of the area.
  void HoldArea();
  void ReleaseArea() { console_.console.Release(); }

 private:
  // The console, whose held output goes when the output ends, after what
  // the screen and the JSON lines send as they end.
  struct Held {
    ~Held();
    Console& console;
  };
  Held console_;
  const DefaultCharset charset_;
  const bool holds_;
  SilentConsole silent_;
  Screen screen_;
  std::optional<JsonLines> json_;
  std::optional<NodeStats> stats_;
};

// Under --stats, after the area `title` (`area`, its name or folder)
// ended with `status`: its statistics, but for a failed area, whose
// failure was said.
void ShowAreaStats(Platform& platform, NodeStats& stats,
                   const RunOptions& options, const std::string& title,
                   const std::string& area, int status);
// Under --stats, after the last area: those of all of them (after more than
// one), and the page of --html=FILE; the status of writing it.
int EndStats(Platform& platform, NodeStats& stats, const RunOptions& options);

// One run in the folder of `platform`'s files: gathers the messages into
// the stream, appends the header and one line per stored message to the
// log and shows them on `output`'s screen (or writes them as its JSON
// lines). `area` is the area of a run over many, whose report comes under a
// title line and whose reason on standard error names it; null for the run
// in the current folder alone, which clears the screen first and waits for
// a key after an error report. Every failure ends in the error trap; a stop
// ends the run at its next safe point, with the status 128 + the signal.
AreaResult RunArea(Platform& platform, RunOutput& output,
                   const RunOptions& options, const Area* area);

// The whole run in the current folder, with the sysop's names of
// MSGSCAN_NAMES. Returns the exit status.
int RunScan(Platform& platform);
// The same, as `options` ask.
int RunScanWith(Platform& platform, const RunOptions& options);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RUN_SCAN_H_
