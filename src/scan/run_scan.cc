// The run follows one fixed sequence: start-up, the record loop, shutdown.
// Each step marks its checkpoint before it runs, so an error report names the
// step that failed.
//
// The columns are written sender, addressee, date, subject, while the stream
// holds sender, addressee, subject, date: the subject is held back while the
// date column is written, so keep that order.
#include "scan/run_scan.h"

#include <memory>

#include "gather/gather.h"
#include "scan/log_lines.h"
#include "scan/log_writer.h"
#include "scan/scanner.h"
#include "scan/screen.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

void ReportRecords(ScanState& state, File& stream, Report& report) {
  const Text zero = CharText(0);
  while (true) {
    MarkStep(1);
    if (state.endOfData) break;
    state.delimiter = zero;

    MarkStep(2);
    int32_t held = ReadField(state, stream, kSenderSlot);
    MarkStep(2);
    if (held == 0) break;  // not one byte of a record is left
    EmitColumn(report, state.field, kSenderWidth);

    MarkStep(3);
    ReadField(state, stream, kAddresseeSlot);
    MarkStep(3);
    EmitColumn(report, state.field, kAddresseeWidth);

    MarkStep(4);
    ReadField(state, stream, kSubjectSlot);
    MarkStep(4);
    Text savedSubject = state.field;

    MarkStep(5);
    ReadField(state, stream, kDateSlot);
    MarkStep(5);
    EmitColumn(report, state.field, kDateWidth);
    MarkStep(5);
    EmitColumn(report, savedSubject, kSubjectWidth);
    MarkStep(5);
    EndReportLine(report);

    // The numeric fields, then the text up to and including its zero byte.
    MarkStep(7);
    ReadField(state, stream, kNumericFieldsSize);
    MarkStep(7);
    state.delimiter = zero;
    SkipPastDelimiter(state, stream);
  }
}

}  // namespace

int RunScan(Platform& platform) {
  MarkStep(0);
  const GatherCommands commands;

  MarkStep(1);
  Screen screen(platform.console, platform.environment.Utf8Locale());
  screen.Clear();
  GatherMessages(commands, platform, screen);

  MarkStep(1);
  std::unique_ptr<File> stream =
      platform.files.Open(kStreamName, OpenMode::kReadCreate);
  ScanState state;
  state.needRefill = true;
  state.endOfData = false;
  state.streamLength = stream->Length();
  state.chunkSize = kChunkSize;
  std::unique_ptr<LogWriter> log = OpenLog(platform.files, kLogName);
  Report report{screen, *log};
  WriteHeader(report, RoundedLocalTime(platform.clock.Now()));

  ReportRecords(state, *stream, report);

  MarkStep(7);
  stream->Close();
  log->Close();
  screen.Flush();
  return 0;
}

}  // namespace msgscan
