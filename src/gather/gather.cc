// The commands go to the interpreter named by COMSPEC when there is one, as
// under DOS. Without it (the usual case here) the built-in interpreter runs
// them in this process with the same effect, and tells how many bytes each
// file added to the stream.
#include "gather/gather.h"

#include <limits>
#include <string>

#include "gather/folder_source.h"
#include "shell/interpreter.h"
#include "shell/read_ahead.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// Follows what the built-in interpreter does to the stream.
class StreamEvents : public shell::FileEvents {
 public:
  explicit StreamEvents(StreamBounds& bounds) : bounds_(bounds) {}

  void Emptied(const std::string& name) override {
    if (name != kStreamName) return;
    bounds_.known = true;
    bounds_.sizes.clear();
    bounds_.first_name.clear();
    bounds_.names.clear();
  }

  void Missed(std::string_view) override { missed_ = true; }
  // Whether a listed file was gone before it was read.
  bool missed() const { return missed_; }
  void Listed(std::string_view pattern, uint64_t stamp) override {
    if (pattern == kMessagePattern && !listed_) listed_ = stamp;
  }
  // The stamp of the first listing of the message files, if one was made.
  std::optional<uint64_t> listed() const { return listed_; }

  void Appended(const std::string& name, std::string_view source,
                int64_t bytes) override {
    if (name != kStreamName || !bounds_.known) return;
    if (bounds_.sizes.empty()) bounds_.first_name = source;
    if (bytes > std::numeric_limits<uint32_t>::max()) {
      // A file of 4 GiB or more cannot be a message; the stream is read by
      // its zero bytes instead.
      bounds_.known = false;
      bounds_.sizes.clear();
      return;
    }
    bounds_.sizes.push_back(static_cast<uint32_t>(bytes));
    if (bounds_.keep_names) {
      bounds_.names.append(source);
      bounds_.names.push_back('\0');
    }
  }

 private:
  StreamBounds& bounds_;
  bool missed_ = false;
  std::optional<uint64_t> listed_;
};

constexpr char kNotEmptied[] = "Not emptied by the interpreter";

// Runs `command`; the first failure the built-in interpreter met, if it met
// one. An interpreter named by COMSPEC tells nothing of its failures.
std::optional<RunError> RunCommand(const Text& command, Platform& platform,
                                   Screen& screen, Gathered& gathered,
                                   bool quiet) {
  StreamBounds& bounds = gathered.bounds;
  if (command.size() > kCommandLimit) {
    throw FileError(kIllegalFunctionCall, std::string(command.view()),
                    "command longer than 124 bytes");
  }
  std::optional<std::string> interpreter = platform.environment.Get("COMSPEC");
  if (interpreter) {
    // The started program writes to the same screen: what is held back goes
    // first, and afterwards nothing is known of where its cursor stands.
    screen.Flush();
    bounds.known = false;
    bounds.sizes.clear();
    // A quiet run, or one whose standard output carries JSON, shows nothing
    // of what the interpreter says.
    platform.programs.Run(*interpreter, {"/C", std::string(command.view())},
                          platform.folder, quiet);
    screen.ResetColumn();
    return std::nullopt;
  }
  StreamEvents events(bounds);
  shell::InterpreterParts parts;
  parts.events = &events;
  parts.errors = &platform.console;
  parts.threads = &platform.threads;
  parts.readers =
      shell::ReadAhead::ThreadsFor(platform.environment.Processors());
  parts.quiet = quiet;
  std::optional<RunError> failure =
      shell::Interpreter(platform.files, platform.stop, screen, parts)
          .Run(command.view());
  if (events.missed()) gathered.missed_file = true;
  gathered.listed = events.listed();
  return failure;
}

}  // namespace

Gathered GatherMessages(const GatherCommands& commands, Platform& platform,
                        Screen& screen, bool quiet, bool keep_names) {
  return InStep(kStepStartUp, [&] {
    Gathered gathered;
    gathered.bounds.keep_names = keep_names;
    if (std::optional<RunError> failure =
            RunCommand(commands.clear, platform, screen, gathered, quiet)) {
      throw *failure;
    }
    platform.stop.StopIfRequested();
    if (platform.environment.Get("COMSPEC") &&
        platform.files.RegularFileSize(kStreamName) != 0) {
      throw FileError(kPathFileAccessError, kStreamName, kNotEmptied);
    }
    gathered.failed_copy =
        RunCommand(commands.append, platform, screen, gathered, quiet);
    platform.stop.StopIfRequested();
    return gathered;
  });
}

}  // namespace msgscan
