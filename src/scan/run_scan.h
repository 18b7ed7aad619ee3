#ifndef MSGSCAN_SCAN_RUN_SCAN_H_
#define MSGSCAN_SCAN_RUN_SCAN_H_

#include "gather/gather.h"
#include "platform/platform.h"

namespace msgscan {

// The name of the report log, in the current directory.
inline constexpr char kLogName[] = "echolog";

// The whole run: gathers the messages into the stream, appends the header
// and one line per stored message to the log and shows them on the screen.
// Returns the exit status.
int RunScan(Platform& platform);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RUN_SCAN_H_
