#ifndef MSGSCAN_SCAN_RUN_OPTIONS_H_
#define MSGSCAN_SCAN_RUN_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/base_kind.h"

namespace msgscan {

// What the command line asks of a run, the same for every area: made once
// from the command line (and the sysop's names) and passed down whole.
struct RunOptions {
  // -q, --quiet: no copy lines on the screen.
  bool quiet = false;
  // --json: one JSON object per message on standard output, nothing else.
  bool json = false;
  // --new: only the messages that are new since the last such run in the
  // area's folder are shown and logged, and its state is committed with
  // the log; --reset: the last state is not read, so every message is new.
  bool new_only = false;
  bool reset = false;
  // --to-me: only the messages to the sysop's names are shown (or written
  // as JSON).
  bool to_me = false;
  // --new=NAME: the reader whose state --new keeps, beside the report's,
  // the sysop's mail's and the JSON's own.
  std::string reader = {};
  // The sysop's names: mail to them is marked and counted.
  std::vector<std::string> names = {};
  // How long an area's run waits for a lock that another run holds, in
  // milliseconds, before it fails; 0: not at all.
  int lock_wait_ms = 0;
  // What the statistics' page calls the node: its config's name and
  // address, else the host's name.
  std::string node = {};
  // Where the runs of areas keep their own files (see StateFolderPath);
  // empty: beside the areas, as the run in the current folder does.
  std::string state_folder = {};
  // --stats: the statistics of each area and of all, in place of the
  // report; --top=N rows a toplist, the period of --days=N or
  // --since/--until (days), and the page of --html=FILE.
  bool stats = false;
  size_t top = 10;
  int days = 0;
  std::optional<int64_t> since = {};
  std::optional<int64_t> until = {};
  std::string html = {};

  // Only the report writes the log (and, in the current folder alone,
  // gathers the stream); --json, --to-me and a named reader read the
  // messages in place and write nothing but their own --new state.
  bool WritesLog() const { return !json && !to_me && !stats && reader.empty(); }
  // The name of the reader whose --new state this run keeps: empty for the
  // report, else the one given, else "json", "to-me" or "json-to-me".
  std::string ReaderName() const {
    if (!reader.empty()) return reader;
    if (stats) return "stats";
    if (json && to_me) return "json-to-me";
    if (json) return "json";
    return to_me ? "to-me" : "";
  }
};

// An area of a run: where its messages are, and in what kind of base.
struct Area {
  std::string name;  // the config's name; empty for a folder given
  // As the config or the command line gives it: the folder of stored
  // messages, or the path that a base's files share without their endings.
  std::string path;
  BaseKind kind = BaseKind::kMsg;
  // The kind the config names when msgscan does not read it ("hudson"):
  // such an area is skipped.
  std::string unread_kind = {};
  // Why the node's run passes it over; empty when it is scanned.
  std::string skipped = {};
  // The node's netmail (a NetmailArea): its messages are netmail, whatever
  // their texts say.
  bool netmail = false;
  // The config's -d description; empty when none.
  std::string description = {};

  // What the area's title line and the summary call it.
  std::string Title() const {
    return name.empty() ? path : name + " (" + path + ")";
  }
  // What the statistics, which are posted, call it: the config's name and
  // description, never the spool's path; a folder given by its path.
  std::string StatsTitle() const {
    if (name.empty()) return path;
    return description.empty() ? name : name + " (" + description + ")";
  }
  // The line above its report, as head(1) names its files.
  std::string TitleLine() const { return "==> " + Title() + " <=="; }
  // What standard error calls it.
  const std::string& Called() const { return name.empty() ? path : name; }
  // The kind's word in a listing and in JSON.
  std::string_view KindName() const {
    return unread_kind.empty() ? BaseKindName(kind) : unread_kind;
  }
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RUN_OPTIONS_H_
