#ifndef MSGSCAN_CLI_SHOW_LOG_H_
#define MSGSCAN_CLI_SHOW_LOG_H_

#include <string>

#include "platform/platform.h"

namespace msgscan {

// `msgscan --show-log [FILE]`: prints the report log `path` for reading (see
// LogView) to standard output, each line ended by a line feed, and writes
// nothing else. A trailing run of end-of-file marks is not shown; a torn
// last line is shown as it is. Returns the exit status: 0, or the code of
// the error table for a file that cannot be read, said in one line on
// standard error.
int ShowLog(Platform& platform, const std::string& path);

}  // namespace msgscan

#endif  // MSGSCAN_CLI_SHOW_LOG_H_
