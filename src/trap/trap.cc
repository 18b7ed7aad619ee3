// The trap is the one place where a failed run ends. The report goes only to
// the screen, never to the log. A failed run exits with the error's code, so
// that a script or a cron job can tell it from a good run (status 0).
#include "trap/trap.h"

#include <optional>
#include <string>

#include "platform/errno_map.h"

namespace msgscan {

void OpenFiles::Close() {
  std::optional<RunError> failure;
  for (Closable* file :
       {static_cast<Closable*>(stream.get()), log.get(), seen.get()}) {
    if (!file) continue;
    try {
      file->Close();
    } catch (const RunError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

Text NumberItem(int32_t number) {
  std::string item(1, number < 0 ? '-' : ' ');
  int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : number;
  item += std::to_string(magnitude);
  item += ' ';
  return Text(item);
}

void WriteReport(Screen& screen, const RunError& error) {
  screen.Write(NumberItem(error.code));
  screen.Write(Text(" "));
  screen.Write(ErrorMessage(error.code));
  screen.Write(Text(" after "));
  screen.Write(NumberItem(error.checkpoint));
  screen.EndLine();
}

void ReportError(const RunError& error, Screen& screen, Console& console,
                 std::string_view area) {
  WriteReport(screen, error);
  screen.Flush();
  // The report line is the design's own; the reason goes beside it, where
  // scripts and cron mail look for it.
  console.WriteError(ReasonLine(error, area));
}

int TrapError(const RunError& error, Screen& screen, Console& console,
              OpenFiles& open, bool wait, std::string_view area) {
  MarkStep(kStepTrap);
  ReportError(error, screen, console, area);
  if (wait) console.WaitForKey();
  try {
    open.Close();
  } catch (const RunError&) {
    // Nothing more is reported once the report is out.
  }
  return error.code;
}

}  // namespace msgscan
