#ifndef MSGSCAN_SCAN_RUN_OPTIONS_H_
#define MSGSCAN_SCAN_RUN_OPTIONS_H_

#include <string>
#include <vector>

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
  // as JSON); the log still gets every line.
  bool to_me = false;
  // The sysop's names: mail to them is marked and counted.
  std::vector<std::string> names = {};
};

// An area of a run: a folder of stored messages.
struct Area {
  std::string name;    // the config's name; empty for a folder given
  std::string folder;  // as the config or the command line gives it
  // Why the node's run passes it over; empty when it is scanned.
  std::string skipped = {};
  // The kind of its message base, as the config names it: "msg" for a
  // folder of stored messages.
  std::string base = "msg";

  // What the area's title line and the summary call it.
  std::string Title() const {
    return name.empty() ? folder : name + " (" + folder + ")";
  }
  // The line above its report, as head(1) names its files.
  std::string TitleLine() const { return "==> " + Title() + " <=="; }
  // What standard error calls it.
  const std::string& Called() const { return name.empty() ? folder : name; }
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RUN_OPTIONS_H_
