#ifndef MSGSCAN_TESTS_LOG_CHECK_H_
#define MSGSCAN_TESTS_LOG_CHECK_H_

// Checks of the shape of the program's output, shared by the end-to-end
// tests and the fuzzer.

#include <cstddef>
#include <string>
#include <string_view>

namespace msgscan::testing {

// Whether `added` (what one run appended to the log) is a header line and
// whole record lines: 78 + 2 bytes, then 79 + 2 bytes each (79 cells of
// UTF-8 for a message in UTF-8, which the log fits in cells), every one ending
// in CR LF, with no other CR or LF in a line. Returns the count of record
// lines, or -1 when malformed.
int CountRecordLines(std::string_view added);

// Whether what a run sent to a terminal can do nothing but show characters:
// the one clear of the screen ("ESC [H ESC [2J") at the start, line ends as
// CR LF (CR CR LF from a pseudo-terminal), and no other control byte; beyond
// ASCII only valid UTF-8 with no C1 control when `utf8`, and nothing beyond
// ASCII otherwise.
bool TerminalOutputIsInert(std::string_view screen, bool utf8);

// How many times `part` stands in `text`, overlaps included.
size_t Count(std::string_view text, std::string_view part);

}  // namespace msgscan::testing

#endif  // MSGSCAN_TESTS_LOG_CHECK_H_
