#include "gather/gather.h"

namespace msgscan {

void GatherMessages(const GatherCommands& commands, Platform& platform,
                    Screen& screen) {
  // The commands are run once the interpreter is in place.
  (void)commands;
  (void)platform;
  (void)screen;
}

}  // namespace msgscan
