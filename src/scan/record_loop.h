#ifndef MSGSCAN_SCAN_RECORD_LOOP_H_
#define MSGSCAN_SCAN_RECORD_LOOP_H_

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/stop.h"
#include "scan/line_writer.h"
#include "scan/personal.h"
#include "screen/json_lines.h"
#include "seen/seen_set.h"
#include "source/kludges.h"
#include "source/message.h"
#include "stats/node_stats.h"
#include "text/base_kind.h"

namespace msgscan {

// Who looks at what a text's kludges say.
enum class KludgeUse {
  kAlways,  // the JSON lines, the sysop's names
  // A screen that decodes the fields: only a message with a field that is
  // not printable ASCII (which reads the same in every character set).
  kToDecode,
  kNever,  // a screen that shows the log's bytes
};

// What the run asks of the record loop beside the lines.
struct LoopOptions {
  PersonalMail* personal = nullptr;  // tells mail to the sysop
  // Takes each message's line as JSON, in place of the screen, naming the
  // area and the folder.
  JsonLines* json = nullptr;
  std::string_view area;
  std::string_view folder;
  BaseKind base = BaseKind::kMsg;
  // Under --new: which messages are new. Only those are shown, logged and
  // looked at for mail to the sysop; every message is still counted.
  SeenSet* seen = nullptr;
  // Who looks at what the texts' kludges say. The texts are read for them
  // where a high-water mark may be in any case.
  KludgeUse kludges = KludgeUse::kAlways;
  // Only the messages to the sysop are shown (or written as JSON); every
  // message is still logged. Needs `personal`.
  bool to_me = false;
  // The area is the node's netmail.
  bool netmail = false;
  // Where a damaged message is said, as the area `called`'s.
  Console* errors = nullptr;
  std::string_view called;
  // Under --stats: each message is counted there, and no line is written.
  NodeStats* stats = nullptr;
  // The day of the run, which a date text's two-digit year is read
  // against.
  CivilTime today;
  // Choose each message's character set, once; null: none is chosen, and
  // every column is fitted and shown in bytes.
  MessageCharsets* charsets = nullptr;
  // A packet's own facts, for the JSON lines of its messages.
  const RecordFacts::Packet* packet = nullptr;
};

// What the record loop counts.
struct MessageCounts {
  int64_t messages = 0;  // record lines, under --new new or not
  int64_t fresh = 0;     // new messages (under --new)
  int64_t to_you = 0;    // messages shown or written that are to the sysop
  // Damaged messages left out and said (under --new, the first time).
  int64_t damaged = 0;
};

// The record loop: for each message of `source`, its header and its text
// (through `kludges`) are read, what becomes of it is decided (a high-water
// mark, a message seen before, mail to the sysop), and its line is written
// once, through `lines`, or as JSON, and counted. A message whose reading
// fails is written as far as it was read before the failure goes on. A
// damaged message of a base is left out and said on `options.errors`,
// under --new only in the run that first meets it (it is known by where it
// lies and what is wrong). A stop is honoured after each message.
void ReportMessages(MessageSource& source, LineWriter& lines,
                    KludgeReader& kludges, StopFlag& stop,
                    const LoopOptions& options, MessageCounts& counts);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RECORD_LOOP_H_
