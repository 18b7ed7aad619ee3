#ifndef MSGSCAN_SCAN_RUN_SCAN_H_
#define MSGSCAN_SCAN_RUN_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gather/gather.h"
#include "platform/platform.h"
#include "screen/charset.h"
#include "screen/json_lines.h"
#include "screen/screen.h"

namespace msgscan {

// The name of the report log, in the current directory.
inline constexpr char kLogName[] = "echolog";

// How one area's run goes, beside the run in the current folder.
struct AreaOptions {
  // Clears the screen first, and says there what is wrong with the
  // settings.
  bool clear = true;
  // The line shown above the area's report; none when empty.
  std::string title;
  // Names the area in what goes to standard error; nothing when empty.
  std::string area;
  // Waits for a key after an error report.
  bool wait = true;
  // Leaves the gathering's copy lines off the screen.
  bool quiet = false;
  // The sysop's names: mail to them is marked and counted.
  std::vector<std::string> names;
  // Takes each record as a JSON line in place of the screen, naming the
  // area (the config's name; none when empty) and the folder.
  JsonLines* json = nullptr;
  std::string json_area;
  std::string folder = ".";
  // --new: only the messages that are new since the last such run in the
  // folder are shown and logged, and the folder's state is committed with
  // the log; with `reset`, the last state is not read, so every message is
  // new.
  bool new_only = false;
  bool reset = false;
};

// What an area's run came to.
struct AreaResult {
  int status = 0;        // its exit status
  int64_t messages = 0;  // messages of the area
  int64_t fresh = 0;     // of them, new ones (under --new)
  int64_t to_you = 0;    // of those reported, mail to the sysop
};

// The charset that messages without one of their own are shown in, from
// MSGSCAN_CHARSET.
DefaultCharset RunCharset(Platform& platform);

// Where the report of a run goes: a screen on the console, or, under
// --json, JSON lines on the console and a screen that shows nothing (its
// errors still reach standard error). Marks go only to a terminal that
// takes escapes.
class RunOutput {
 public:
  RunOutput(Platform& platform, bool json);
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  const DefaultCharset& charset() const { return charset_; }
  Screen& screen() { return screen_; }
  // The JSON lines, under --json; null otherwise.
  JsonLines* json() { return json_ ? &*json_ : nullptr; }

 private:
  const DefaultCharset charset_;
  SilentConsole silent_;
  Screen screen_;
  std::optional<JsonLines> json_;
};

// One run in the folder of `platform`'s files: gathers the messages into
// the stream, appends the header and one line per stored message to the
// log and shows them on `screen` (made with RunCharset's charset). Every
// failure ends in the error trap; a stop ends the run at its next safe
// point, with the status 128 + the signal.
AreaResult RunArea(Platform& platform, Screen& screen,
                   const DefaultCharset& charset, const AreaOptions& options);

// The whole run in the current folder. Returns the exit status.
int RunScan(Platform& platform);
// The same, quiet or not as `options` say; with `json`, the records go to
// standard output as JSON lines and nothing else does.
int RunScanWith(Platform& platform, const AreaOptions& options,
                bool json = false);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RUN_SCAN_H_
