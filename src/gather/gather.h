#ifndef MSGSCAN_GATHER_GATHER_H_
#define MSGSCAN_GATHER_GATHER_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "screen/screen.h"
#include "text/run_error.h"
#include "text/text.h"

namespace msgscan {

// The name of the gathered stream, in the current directory.
inline constexpr char kStreamName[] = "echotxt";

// Longest command the interpreter is handed.
inline constexpr int32_t kCommandLimit = 124;

// The two commands that rebuild the stream from the message files, held as
// texts from the start of the run.
struct GatherCommands {
  Text clear{"rem>echotxt"};
  Text append{"for %f in (*.msg) do copy echotxt + %f /b"};
};

// Where each gathered file lies in the stream: the byte count of every file,
// in stream order. Known only when the built-in interpreter emptied the
// stream and then appended every byte of it; a program named by COMSPEC
// tells nothing of what it copied. A deque costs about 4 bytes a file
// however many there are.
struct StreamBounds {
  bool known = false;
  std::deque<uint32_t> sizes;
  // The name of the first file, when the bounds are known.
  std::string first_name;
  // Every file's name, each ended by a zero byte, when asked for.
  bool keep_names = false;
  std::string names;
  size_t next_name = 0;

  // The name of the next file, taken in order; empty when none is kept.
  std::string_view TakeName() {
    if (next_name >= names.size()) return {};
    const size_t end = names.find('\0', next_name);
    std::string_view name(names.data() + next_name, end - next_name);
    next_name = end + 1;
    return name;
  }
};

// What gathering left.
struct Gathered {
  StreamBounds bounds;
  // The first file that could not be appended, if one could not: the run
  // goes on and reports the rest, and its status is this error's code.
  std::optional<RunError> failed_copy;
  // A listed file was gone before it could be read (renamed or removed
  // meanwhile): not a failure, but the stream lacks it.
  bool missed_file = false;
  // The ListingStamp of the message files as the gathering listed them;
  // none when an interpreter named by COMSPEC listed them.
  std::optional<uint64_t> listed;

  // Whether the stream holds every file the folder listed.
  bool whole() const { return !failed_copy && !missed_file; }
};

// Runs the clearing command, then the appending one, each to completion. A
// command longer than kCommandLimit is refused with error 5 before anything
// runs; see ProgramStarter for the errors of starting the interpreter.
//
// The stream read afterwards must be the one this run rebuilt: when the
// built-in interpreter cannot create or empty it, that failure is raised,
// and when an interpreter named by COMSPEC leaves anything but an empty
// regular file after the clearing command, error 75 is, before the second
// command. A stop request is honoured after each command.
// With `quiet`, the built-in interpreter's lines are left off the screen; a
// failed copy still says why on standard error.
// With `keep_names`, the bounds keep every file's name.
Gathered GatherMessages(const GatherCommands& commands, Platform& platform,
                        Screen& screen, bool quiet = false,
                        bool keep_names = false);

}  // namespace msgscan

#endif  // MSGSCAN_GATHER_GATHER_H_
