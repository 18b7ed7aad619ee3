// The trap is the one place where a failed run ends. The report goes only to
// the screen, never to the log. A failed run exits with the error's code, so
// that a script or a cron job can tell it from a good run (status 0).
#include "trap/trap.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "platform/descriptors.h"
#include "platform/errno_map.h"

namespace msgscan {

namespace {

// Room for a number item: a sign, ten digits and a space.
using NumberRoom = std::array<char, 16>;

std::string_view FormatNumberItem(int32_t number, NumberRoom& room) {
  room[0] = number < 0 ? '-' : ' ';
  const int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : number;
  char* end =
      std::to_chars(room.data() + 1, room.data() + room.size() - 1, magnitude)
          .ptr;
  *end++ = ' ';
  return std::string_view(room.data(), static_cast<size_t>(end - room.data()));
}

// The reason line is built here: two names of at most kMostShown bytes
// each, every byte shown as four at the most, and the words.
constexpr size_t kReasonRoom = 4096;

std::string& ReasonRoom() {
  static std::string room = [] {
    std::string made;
    made.reserve(kReasonRoom);
    return made;
  }();
  return room;
}

}  // namespace

Text NumberItem(int32_t number) {
  NumberRoom room;
  return Text(FormatNumberItem(number, room));
}

void SetAsideForTrap(Console& console) {
  ReasonRoom();
  console.SetAside();
}

void WriteNoMemoryReportNow(Checkpoint step) {
  NumberRoom code_room, step_room;
  const std::string_view parts[] = {
      FormatNumberItem(kOutOfStringSpace, code_room),
      " ",
      ErrorMessageText(kOutOfStringSpace),
      " after ",
      FormatNumberItem(step, step_room),
      "\r\n"};
  for (std::string_view part : parts) WriteStandardOutputNow(part);
}

void WriteReport(Screen& screen, const RunError& error) {
  NumberRoom room;
  screen.WriteItem(FormatNumberItem(error.code, room));
  screen.WriteItem(" ");
  screen.WriteItem(ErrorMessageText(error.code));
  screen.WriteItem(" after ");
  // A failure raised outside every step is the trap's own.
  const Checkpoint step =
      error.checkpoint == kNoStep ? kStepTrap : error.checkpoint;
  screen.WriteItem(FormatNumberItem(step, room));
  screen.EndLine();
}

void ReportError(const RunError& error, Screen& screen, Console& console,
                 std::string_view area) {
  WriteReport(screen, error);
  screen.Flush();
  // The report line is the design's own; the reason goes beside it, where
  // scripts and cron mail look for it.
  std::string& line = ReasonRoom();
  line.clear();
  AppendReasonLine(line, error, area);
  console.WriteError(line);
}

int TrapError(const RunError& error, Screen& screen, Console& console,
              OpenFiles& open, bool wait, std::string_view area) {
  ReportError(error, screen, console, area);
  if (wait) console.WaitForKey();
  try {
    open.CloseAll();
  } catch (const RunError&) {
    // Nothing more is reported once the report is out.
  }
  return error.code;
}

}  // namespace msgscan
