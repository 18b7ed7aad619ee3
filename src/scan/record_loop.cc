// Each record goes through three steps: decode (its fields to the held line
// and the log, then its numbers and its text through the kludge reader),
// decide (a high-water mark, a message seen before, mail to the sysop) and
// deliver (the line shown and logged, or written as JSON). A line whose
// bytes alone matter is decoded whole from its header and delivered in one
// piece; the others column by column.
//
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

namespace {

// What the loop knows of the record it is on.
struct Record {
  // The folder's first file, under a name a high-water mark has.
  bool may_be_mark = false;
  // Its line waits for the decision before it is shown or logged.
  bool held = false;
  std::string_view name;  // its file's, where the stream tells
  // Its fields so far are all printable ASCII, where that decides whether
  // its kludges are read.
  bool ascii = true;
};

// What becomes of a decoded record.
enum class Verdict {
  kShow,
  kNotAMessage,  // a high-water mark: neither shown nor counted
  kSeen,         // under --new, seen at the last run: counted, not shown
};

class RecordLoop {
 public:
  RecordLoop(ScanState& state, File& stream, Report& report,
             StreamBounds& bounds, KludgeReader& kludges,
             const RecordOptions& options, RecordCounts& counts)
      : state_(state),
        stream_(stream),
        report_(report),
        bounds_(bounds),
        kludges_(kludges),
        options_(options),
        counts_(counts),
        // The lines of a screen that shows the fields as the log has them,
        // or draws them only when they are not printable ASCII, need
        // nothing but their bytes: they may go out in one piece.
        lines_at_once_(options.kludges != KludgeUse::kAlways) {
    if (options.seen) identity_.emplace();
  }

  // Starts the next record; false for an empty file, which has none.
  bool Begin(Record& record);
  // Reads the record's fields, numbers and text; false when not one byte
  // of a record is left.
  bool Decode(Record& record);
  Verdict Decide(const Record& record, bool& to_you);
  void Deliver(const Record& record, Verdict verdict, bool to_you);

 private:
  // The line fitted whole from the header in the buffer and written in one
  // piece, when it can be.
  bool DecodeWholeLine(Record& record);
  bool DecodeColumns(Record& record);
  // Reads one field into state_.field, noting what it tells.
  size_t ReadNote(Record& record, int32_t slot);
  // The numbers, then the text up to and including its zero byte, and
  // whatever its file holds after that.
  void DecodeText(const Record& record, bool whole);
  void WriteJson(const Record& record);

  ScanState& state_;
  File& stream_;
  Report& report_;
  StreamBounds& bounds_;
  KludgeReader& kludges_;
  const RecordOptions& options_;
  RecordCounts& counts_;
  const bool lines_at_once_;
  const Text zero_ = CharText(0);
  size_t file_ = 0;      // the file of the next record, counted from 0
  Text sender_;          // of a record that may be a high-water mark
  Text subject_;         // held back while the date column is written
  std::string numbers_;  // the numeric fields, for a JSON line or identity
  RecordLine line_;
  std::optional<IdentityHasher> identity_;  // under --new
};

bool RecordLoop::Begin(Record& record) {
  // Each gathered file is one message. When the stream does not tell where
  // its files end, a message ends at its zero byte.
  state_.messageLeft = -1;
  if (bounds_.known && bounds_.sizes.empty() && bounds_.more) bounds_.more();
  if (bounds_.known && !bounds_.sizes.empty()) {
    state_.messageLeft = bounds_.sizes.front();
    bounds_.sizes.pop_front();
    record.may_be_mark = file_++ == 0 && MayBeHighWaterMark(bounds_.first_name);
    record.name = bounds_.TakeName();
    if (state_.messageLeft == 0) return false;
  }
  kludges_.Begin(record.may_be_mark, options_.json != nullptr);
  // The line is shown and logged only once it is known to be a message's
  // (and, under --new, a new one's).
  record.held = record.may_be_mark || identity_.has_value();
  return true;
}

bool RecordLoop::Decode(Record& record) {
  // A record that cannot be dropped, whose header lies in the buffer and
  // whose line shows as the log has it, goes out in one piece.
  const bool whole = lines_at_once_ && !record.held && DecodeWholeLine(record);
  if (!whole && !DecodeColumns(record)) return false;
  DecodeText(record, whole);
  return true;
}

bool RecordLoop::DecodeWholeLine(Record& record) {
  MarkStep(kStepSender);
  const std::string_view header = PeekWhole(state_, stream_, kHeaderSize);
  if (header.empty()) return false;
  const bool to_decode = options_.kludges == KludgeUse::kToDecode;
  if (FitRecordLine(header, to_decode, line_)) {
    // The line ends under the date's step, as the columns leave it.
    MarkStep(kStepDate);
    if (!WriteRecordLine(report_, line_)) return false;
    record.ascii = true;
  } else if (to_decode && FitRecordLine(header, false, line_)) {
    // Fields beyond ASCII, drawn once the text's kludges are read: the
    // line is logged whole and held column by column.
    MarkStep(kStepDate);
    HoldRecordLine(report_, header, line_);
    record.ascii = false;
  } else {
    return false;
  }
  PassPeeked(state_, kHeaderSize);
  return true;
}

size_t RecordLoop::ReadNote(Record& record, int32_t slot) {
  const size_t read = ReadField(state_, stream_, slot);
  if (options_.kludges == KludgeUse::kToDecode && record.ascii) {
    record.ascii = IsPrintableAscii(state_.field);
  }
  return read;
}

bool RecordLoop::DecodeColumns(Record& record) {
  report_.record.Begin(record.held);
  if (record.held) report_.log.Hold();
  if (identity_) identity_->Begin();

  MarkStep(kStepSender);
  record.ascii = true;
  if (ReadNote(record, kSenderSlot) == 0) {
    // Not one byte of a record is left: there is no line to hold.
    report_.log.Release(false);
    report_.record.Drop();
    return false;
  }
  if (record.may_be_mark) sender_.Assign(state_.field);
  if (identity_) identity_->AddField(state_.field);
  EmitColumn(report_, state_.field, kSenderWidth);

  MarkStep(kStepAddressee);
  ReadNote(record, kAddresseeSlot);
  if (identity_) identity_->AddField(state_.field);
  EmitColumn(report_, state_.field, kAddresseeWidth);

  MarkStep(kStepSubject);
  ReadNote(record, kSubjectSlot);
  subject_.Assign(state_.field);

  MarkStep(kStepDate);
  ReadNote(record, kDateSlot);
  if (identity_) {
    identity_->AddField(subject_.view());
    identity_->AddField(state_.field);
  }
  EmitColumn(report_, state_.field, kDateWidth);
  EmitColumn(report_, subject_.view(), kSubjectWidth);
  EndReportLine(report_);
  return true;
}

void RecordLoop::DecodeText(const Record& record, bool whole) {
  // The numeric fields were passed over already with a whole line.
  MarkStep(kStepPassOver);
  if (options_.json || identity_) {
    ReadBytes(state_, stream_, kNumericFieldsSize, numbers_);
    if (identity_) {
      identity_->AddNumbers(numbers_);
      options_.seen->Expect(identity_->header_hash());
    }
  } else if (!whole) {
    SkipBytes(state_, stream_, kNumericFieldsSize);
  }
  state_.delimiter = zero_;
  const KludgeUse use = options_.kludges;
  const bool read_kludges = use == KludgeUse::kAlways || record.may_be_mark ||
                            (use == KludgeUse::kToDecode && !record.ascii);
  // Where the message's end is known and nothing reads its text, the
  // text's zero byte need not be looked for: the same chunks are read.
  if (read_kludges || identity_ || state_.messageLeft < 0) {
    SkipPastDelimiter(state_, stream_, read_kludges ? &kludges_ : nullptr,
                      identity_ ? &*identity_ : nullptr);
  }
  kludges_.End();
  SkipRestOfMessage(state_, stream_);
}

Verdict RecordLoop::Decide(const Record& record, bool& to_you) {
  to_you = false;
  if (record.may_be_mark &&
      IsHighWaterMark(sender_.view(), subject_.view(), kludges_.has_text())) {
    return Verdict::kNotAMessage;
  }
  if (identity_ && !options_.seen->Meet(identity_->End())) {
    return Verdict::kSeen;
  }
  to_you = options_.personal && options_.personal->IsPersonal(
                                    report_.record.columns(), kludges_.found());
  return Verdict::kShow;
}

void RecordLoop::Deliver(const Record& record, Verdict verdict, bool to_you) {
  if (verdict != Verdict::kShow) {
    report_.log.Release(false);
    report_.record.Drop();
    if (verdict == Verdict::kNotAMessage && report_.lines) --*report_.lines;
    return;
  }
  if (record.held) report_.log.Release(true);
  if (identity_) ++counts_.fresh;
  if (to_you) {
    report_.record.Mark();
    ++counts_.to_you;
  } else if (options_.to_me) {
    // Logged, not shown.
    report_.record.Drop();
    return;
  }
  if (options_.json) {
    // The line goes to standard output as JSON, not to the screen.
    WriteJson(record);
    report_.record.Drop();
    return;
  }
  // Now the character set is known: the line can be shown.
  report_.record.Draw(report_.screen, kludges_.found());
}

void RecordLoop::WriteJson(const Record& record) {
  RecordFacts facts;
  facts.area = options_.area;
  facts.folder = options_.folder;
  facts.base = options_.base;
  if (bounds_.known && bounds_.keep_names) {
    (options_.base == BaseKind::kMsg ? facts.file : facts.number) = record.name;
  }
  facts.columns = report_.record.columns();
  facts.numbers = numbers_;
  facts.charset = &kludges_.found();
  facts.addresses = &kludges_.addresses();
  facts.personal = report_.record.marked();
  if (identity_) facts.is_new = true;
  options_.json->Write(facts);
}

}  // namespace

void ReportRecords(ScanState& state, File& stream, Report& report,
                   StreamBounds& bounds, KludgeReader& kludges, StopFlag& stop,
                   const RecordOptions& options, RecordCounts& counts) {
  RecordLoop loop(state, stream, report, bounds, kludges, options, counts);
  while (true) {
    MarkStep(kStepStartUp);
    // The last line is whole: a request to stop is honoured here.
    stop.StopIfRequested();
    if (state.endOfData) break;
    Record record;
    if (!loop.Begin(record)) continue;  // an empty file
    if (!loop.Decode(record)) break;
    bool to_you = false;
    const Verdict verdict = loop.Decide(record, to_you);
    loop.Deliver(record, verdict, to_you);
  }
}

}  // namespace msgscan
