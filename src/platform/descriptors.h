#ifndef MSGSCAN_PLATFORM_DESCRIPTORS_H_
#define MSGSCAN_PLATFORM_DESCRIPTORS_H_

#include <string_view>

namespace msgscan {

// Makes sure that standard input, output and error are open, putting
// /dev/null where one is closed, so that no file the run opens can take
// their place (and the screen cannot be written into a file of the run).
// Done before anything else is opened. False when one cannot be opened.
bool OpenStandardDescriptors();

// How many more descriptors the process may open: its soft limit less the
// ones open now; at least 0.
int FreeDescriptorCount();

// Writes `line` to standard error at once, allocating nothing: for what
// must be said when no console can be had (memory ran out). A failure is
// passed over.
void WriteStandardErrorNow(std::string_view line);
// The same on standard output.
void WriteStandardOutputNow(std::string_view line);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_DESCRIPTORS_H_
