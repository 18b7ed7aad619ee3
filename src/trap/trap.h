#ifndef MSGSCAN_TRAP_TRAP_H_
#define MSGSCAN_TRAP_TRAP_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "text/run_error.h"
#include "text/text.h"

namespace msgscan {

// What a run has open, from the opening to the closing: whatever is still
// open when the run ends through the trap is closed by it.
class OpenFiles {
 public:
  // Closes every file still open, whatever the others do; raises the first
  // failure.
  virtual void CloseAll() = 0;

 protected:
  ~OpenFiles() = default;
};

// A number as the report writes it: a sign character (a space for zero and
// up, "-" below), the digits, one space.
Text NumberItem(int32_t number);

// Sets aside what the trap needs, so that reporting a failure allocates
// nothing: a run that fails for want of memory still says so. Done before
// a run begins.
void SetAsideForTrap(Console& console);

// Writes the report of running out of memory in the step `step` at once to
// standard output, as WriteReport would, allocating nothing: for memory
// that runs out outside a run's trap (before the run, or after it).
void WriteNoMemoryReportNow(Checkpoint step);

// Writes the report of `error` on the current screen line: the code, its
// message and the checkpoint, as separate items under the fit rule.
void WriteReport(Screen& screen, const RunError& error);

// Writes the report of `error` on the screen, then its reason line to
// standard error, naming `area` first when there is one.
void ReportError(const RunError& error, Screen& screen, Console& console,
                 std::string_view area = {});

// The end of a failed run: reports the error (ReportError), waits for a key
// when `wait`, closes what is open (a failure while closing is passed over)
// and returns the exit status, which is the error's code.
int TrapError(const RunError& error, Screen& screen, Console& console,
              OpenFiles& open, bool wait = true, std::string_view area = {});

}  // namespace msgscan

#endif  // MSGSCAN_TRAP_TRAP_H_
