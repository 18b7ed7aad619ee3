// The commands go to the interpreter named by COMSPEC when there is one, as
// under DOS. Without it (the usual case here) the built-in interpreter runs
// them in this process with the same effect.
#include "gather/gather.h"

#include <fcntl.h>

#include <string>

#include "shell/interpreter.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

void RunCommand(const Text& command, Platform& platform, Screen& screen) {
  if (command.size() > kCommandLimit) throw RunError(kIllegalFunctionCall);
  std::optional<std::string> interpreter = platform.environment.Get("COMSPEC");
  if (interpreter) {
    // The started program writes to the same screen: what is held back goes
    // first, and afterwards nothing is known of where its cursor stands.
    screen.Flush();
    platform.programs.Run(*interpreter, {"/C", std::string(command.view())});
    screen.ResetColumn();
  } else {
    shell::Interpreter(AT_FDCWD, screen).Run(command.view());
  }
}

}  // namespace

void GatherMessages(const GatherCommands& commands, Platform& platform,
                    Screen& screen) {
  MarkStep(1);
  RunCommand(commands.clear, platform, screen);
  MarkStep(1);
  RunCommand(commands.append, platform, screen);
}

}  // namespace msgscan
