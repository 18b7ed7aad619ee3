// The columns are written sender, addressee, date, subject, while the stream
// holds sender, addressee, subject, date: the subject is held back while the
// date column is written, so keep that order.
#include "scan/record_loop.h"

#include <optional>

#include "scan/high_water.h"
#include "seen/identity.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

void ReportRecords(ScanState& state, File& stream, Report& report,
                   StreamBounds& bounds, KludgeReader& kludges, StopFlag& stop,
                   RecordMarks* marks) {
  const Text zero = CharText(0);
  Text savedSubject;
  Text sender;      // of a record that may be a high-water mark
  size_t file = 0;  // the file of the record, counted from 0
  JsonLines* const json = marks ? marks->json : nullptr;
  std::string numbers;  // the numeric fields, for a JSON line
  std::string_view name;
  const KludgeUse use = marks ? marks->kludges : KludgeUse::kAlways;
  // Whether the record's fields so far are all printable ASCII, when that
  // decides whether its kludges are read.
  bool ascii = true;
  auto note_field = [&] {
    if (use == KludgeUse::kToDecode && ascii) {
      ascii = IsPrintableAscii(state.field);
    }
  };
  // The lines of a screen that shows the fields as the log has them, or
  // draws them only when they are not printable ASCII, need nothing but
  // their bytes: they may go out in one piece.
  const bool lines_at_once = use != KludgeUse::kAlways;
  RecordLine line;
  std::optional<IdentityHasher> hasher;
  if (marks && marks->seen) hasher.emplace();
  IdentityHasher* const identity = hasher ? &*hasher : nullptr;
  while (true) {
    MarkStep(kStepStartUp);
    // The last line is whole: a request to stop is honoured here.
    stop.StopIfRequested();
    if (state.endOfData) break;
    // Each gathered file is one message. When the stream does not tell where
    // its files end, a message ends at its zero byte.
    state.messageLeft = -1;
    bool may_be_mark = false;
    if (bounds.known && !bounds.sizes.empty()) {
      state.messageLeft = bounds.sizes.front();
      bounds.sizes.pop_front();
      may_be_mark = file++ == 0 && MayBeHighWaterMark(bounds.first_name);
      name = bounds.TakeName();
      if (state.messageLeft == 0) continue;  // an empty file
    }
    kludges.Begin(may_be_mark, json != nullptr);
    // The line is shown and logged only once it is known to be a message's
    // (and, under --new, a new one's).
    const bool held = may_be_mark || identity;
    // A record that cannot be dropped, whose header lies in the buffer and
    // whose line shows as the log has it, goes out in one piece.
    bool whole = false;
    if (lines_at_once && !held) {
      MarkStep(kStepSender);
      const std::string_view header = PeekWhole(state, stream, kHeaderSize);
      if (!header.empty() &&
          FitRecordLine(header, use == KludgeUse::kToDecode, line)) {
        // The line ends under the date's step, as the columns leave it.
        MarkStep(kStepDate);
        whole = WriteRecordLine(report, line);
      }
      if (whole) {
        PassPeeked(state, kHeaderSize);
        ascii = true;
      }
    }
    if (!whole) {
      report.record.Begin(held);
      if (held) report.log.Hold();
      if (identity) identity->Begin();

      MarkStep(kStepSender);
      if (ReadField(state, stream, kSenderSlot) == 0) {
        report.log.Release(false);
        break;  // not one byte of a record is left
      }
      ascii = true;
      note_field();
      if (may_be_mark) sender.Assign(state.field);
      if (identity) identity->AddField(state.field);
      EmitColumn(report, state.field, kSenderWidth);

      MarkStep(kStepAddressee);
      ReadField(state, stream, kAddresseeSlot);
      note_field();
      if (identity) identity->AddField(state.field);
      EmitColumn(report, state.field, kAddresseeWidth);

      MarkStep(kStepSubject);
      ReadField(state, stream, kSubjectSlot);
      note_field();
      savedSubject.Assign(state.field);

      MarkStep(kStepDate);
      ReadField(state, stream, kDateSlot);
      note_field();
      if (identity) {
        identity->AddField(savedSubject.view());
        identity->AddField(state.field);
      }
      EmitColumn(report, state.field, kDateWidth);
      EmitColumn(report, savedSubject.view(), kSubjectWidth);
      EndReportLine(report);
    }

    // The numeric fields (passed over already with a whole line), then the
    // text up to and including its zero byte, and whatever its file holds
    // after that.
    MarkStep(kStepPassOver);
    if (json || identity) {
      ReadBytes(state, stream, kNumericFieldsSize, numbers);
      if (identity) {
        identity->AddNumbers(numbers);
        marks->seen->Expect(identity->header_hash());
      }
    } else if (!whole) {
      SkipBytes(state, stream, kNumericFieldsSize);
    }
    state.delimiter = zero;
    const bool read_kludges = use == KludgeUse::kAlways || may_be_mark ||
                              (use == KludgeUse::kToDecode && !ascii);
    // Where the message's end is known and nothing reads its text, the
    // text's zero byte need not be looked for: the same chunks are read.
    if (read_kludges || identity || state.messageLeft < 0) {
      SkipPastDelimiter(state, stream, read_kludges ? &kludges : nullptr,
                        identity);
    }
    kludges.End();
    SkipRestOfMessage(state, stream);
    if (may_be_mark && IsHighWaterMark(sender.view(), savedSubject.view(),
                                       kludges.has_text())) {
      report.log.Release(false);
      report.record.Drop();
      if (report.lines) --*report.lines;
      continue;
    }
    if (identity && !marks->seen->Meet(identity->End())) {
      // Seen at the last run: counted, not reported.
      report.log.Release(false);
      report.record.Drop();
      continue;
    }
    if (held) report.log.Release(true);
    if (identity) ++marks->fresh;
    if (marks && marks->personal &&
        marks->personal->IsPersonal(report.record.columns(), kludges.found())) {
      report.record.Mark();
      ++marks->to_you;
    }
    if (json) {
      // The line goes to standard output as JSON, not to the screen.
      RecordFacts facts;
      facts.area = marks->area;
      facts.folder = marks->folder;
      if (bounds.known && bounds.keep_names) facts.file = name;
      facts.columns = report.record.columns();
      facts.numbers = numbers;
      facts.charset = &kludges.found();
      facts.addresses = &kludges.addresses();
      facts.personal = report.record.marked();
      if (identity) facts.is_new = true;
      json->Write(facts);
      report.record.Drop();
      continue;
    }
    // Now the character set is known: the line can be shown.
    report.record.Draw(report.screen, kludges.found());
  }
}

}  // namespace msgscan
