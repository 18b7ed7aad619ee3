#ifndef MSGSCAN_SCAN_RECORD_LOOP_H_
#define MSGSCAN_SCAN_RECORD_LOOP_H_

#include "gather/gather.h"
#include "platform/files.h"
#include "platform/stop.h"
#include "scan/kludges.h"
#include "scan/log_lines.h"
#include "scan/personal.h"
#include "scan/scanner.h"
#include "screen/json_lines.h"
#include "seen/seen_set.h"
#include "text/base_kind.h"
#include "text/layout.h"

namespace msgscan {

// Who looks at what a text's kludges say.
enum class KludgeUse {
  kAlways,  // the JSON lines, the sysop's names
  // A screen that decodes the fields: only a record with a field that is
  // not printable ASCII (which reads the same in every character set).
  kToDecode,
  kNever,  // a screen that shows the log's bytes
};

// What the run asks of the record loop beside the lines.
struct RecordOptions {
  PersonalMail* personal = nullptr;  // tells mail to the sysop
  // Takes each record's line as JSON, in place of the screen, naming the
  // area and the folder.
  JsonLines* json = nullptr;
  std::string_view area;
  std::string_view folder;
  // The kind of the area's message base: for a base, the stream's file
  // names are the messages' numbers.
  BaseKind base = BaseKind::kMsg;
  // Under --new: which records are new. Only those are shown, logged and
  // looked at for mail to the sysop; every record is still counted.
  SeenSet* seen = nullptr;
  // Who looks at what the texts' kludges say. The texts are read for them
  // where a high-water mark may be in any case.
  KludgeUse kludges = KludgeUse::kAlways;
  // Only the records to the sysop are shown (or written as JSON); every
  // record is still logged. Needs `personal`.
  bool to_me = false;
};

// What the record loop counts.
struct RecordCounts {
  int64_t messages = 0;  // record lines, under --new new or not
  int64_t fresh = 0;     // new records (under --new)
  int64_t to_you = 0;    // records shown or written that are to the sysop
};

// The record loop: one report line per stored message of `stream`, until
// the stream is used up. With known `bounds`, each message is exactly the
// bytes of its file (the bounds are used up as it goes); otherwise a message
// ends at the zero byte after its text. Each record is decoded (its fields
// to the held line and the log, its text through `kludges`), decided on
// (a high-water mark, a message seen before, mail to the sysop) and
// delivered (the line shown and logged, or written as JSON). A line still
// held when the loop is left by an error or a stop is the caller's to
// draw. A stop is honoured after each line.
void ReportRecords(ScanState& state, File& stream, Report& report,
                   StreamBounds& bounds, KludgeReader& kludges, StopFlag& stop,
                   const RecordOptions& options, RecordCounts& counts);

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_RECORD_LOOP_H_
