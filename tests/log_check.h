#ifndef MSGSCAN_TESTS_LOG_CHECK_H_
#define MSGSCAN_TESTS_LOG_CHECK_H_

// Checks of the shape of the program's output, shared by the end-to-end
// tests and the fuzzer.

#include <string>
#include <string_view>

namespace msgscan::testing {

// Whether `added` (what one run appended to the log) is a header line and
// whole record lines: 78 + 2 bytes, then 79 + 2 bytes each, every one ending
// in CR LF. Fields may hold any byte, CR and LF included, so the check goes
// by size. Returns the count of record lines, or -1 when malformed.
int CountRecordLines(std::string_view added);

// Whether every escape byte in `screen` starts one of the program's own
// terminal sequences (clear, home, the four cursor moves), and no other
// control byte but CR, LF and the bell is there.
bool OnlyOwnTerminalSequences(std::string_view screen);

}  // namespace msgscan::testing

#endif  // MSGSCAN_TESTS_LOG_CHECK_H_
