#ifndef MSGSCAN_GATHER_GATHER_H_
#define MSGSCAN_GATHER_GATHER_H_

#include "platform/platform.h"
#include "screen/screen.h"
#include "text/text.h"

namespace msgscan {

// Longest command the interpreter is handed.
inline constexpr int32_t kCommandLimit = 124;

// The two commands that rebuild the stream from the message files, held as
// texts from the start of the run.
struct GatherCommands {
  Text clear{"rem>echotxt"};
  Text append{"for %f in (*.msg) do copy echotxt + %f /b"};
};

// Runs the clearing command, then the appending one, each to completion.
// Their outcome is not looked at. A command longer than kCommandLimit is
// refused with error 5 before anything runs; see ProgramStarter for the
// errors of starting the interpreter.
void GatherMessages(const GatherCommands& commands, Platform& platform,
                    Screen& screen);

}  // namespace msgscan

#endif  // MSGSCAN_GATHER_GATHER_H_
