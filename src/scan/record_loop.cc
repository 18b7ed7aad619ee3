// Each message goes through three steps: read (its header from the source,
// then its text in one pass that gives the kludge reader, under --new the
// identity hasher and the statistics what each reads of it), decide (a
// high-water mark, a message seen before, mail to the sysop) and write (its
// line to the log and the screen, or as JSON), once.
#include "scan/record_loop.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "platform/errno_map.h"
#include "screen/utf8.h"
#include "seen/identity.h"
#include "source/addresses.h"
#include "source/high_water.h"
#include "source/record_identity.h"
#include "source/stored_header.h"
#include "source/text_pass.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

class RecordLoop {
 public:
  RecordLoop(MessageSource& source, LineWriter& lines, KludgeReader& kludges,
             const LoopOptions& options, MessageCounts& counts)
      : source_(source),
        lines_(lines),
        kludges_(kludges),
        options_(options),
        counts_(counts),
        decodes_(options.json || options.stats),
        choice_(!options.charsets ? Choice::kNone
                : decodes_        ? Choice::kEvery
                : !options.personal && options.kludges == KludgeUse::kNever
                    ? Choice::kUtf8
                    : Choice::kBeyondAscii) {
    if (options.seen) identity_.emplace();
    if (options.json && options.seen) options.seen->TrackDelivery();
  }

  // Reads the next message, header and text; false when none is left. A
  // failure writes what was read of the message before it goes on.
  bool Read();
  // Decides what becomes of the message read, and writes it.
  void DecideAndWrite();
  // Under --json --new: every message met reached the output once no line
  // waits to be sent; an output that went away ends the run, which commits
  // only what reached it.
  void CheckDelivery();

 private:
  void ReadText();
  // What the text said of the message read: its full date, its addresses,
  // its MSGID and offset from UTC, and its flags, into the record.
  void Decode();
  // Chooses the character set of the message read, once, for everything
  // that shows or reads its fields.
  void ChooseCharset();
  void WriteJson(bool to_you);
  // Counts the damaged message read, and says so.
  void SayDamaged();

  MessageSource& source_;
  LineWriter& lines_;
  KludgeReader& kludges_;
  const LoopOptions& options_;
  MessageCounts& counts_;
  Message message_;
  std::optional<IdentityHasher> identity_;  // under --new
  TextPass pass_;
  bool identity_takes_text_ = true;
  // Only the JSON and the statistics read the date and the addresses.
  const bool decodes_;
  // Which messages need a character set: every one (the JSON names it, the
  // statistics decode the text's words); or, where the screen shows the
  // log's bytes, only those that may be UTF-8, which the log fits in cells;
  // or those beyond printable ASCII, which reads the same in every set.
  enum class Choice { kNone, kEvery, kUtf8, kBeyondAscii };
  const Choice choice_;
  std::vector<std::string_view> fields_;  // reused for every message
};

bool RecordLoop::Read() {
  // A read that fails writes the line as far as it was read first; a line
  // that may not be shown (a high-water mark's, or one seen before) is not
  // logged.
  bool text_begun = false;  // what the kludge reader found is this one's
  try {
    if (!source_.Next(message_)) return false;
    text_begun = true;
    ReadText();
  } catch (...) {
    // In the set that what was read of it says.
    if (!text_begun) kludges_.Begin();
    ChooseCharset();
    lines_.WriteCut(message_, !message_.may_be_mark && !identity_);
    throw;
  }
  return true;
}

void RecordLoop::ReadText() {
  const Message& m = message_;
  kludges_.Begin(m.may_be_mark, decodes_);
  if (identity_) {
    identity_->Begin();
    identity_takes_text_ = StartIdentity(m, *identity_);
    options_.seen->Expect(identity_->header_hash());
  }
  const KludgeUse use = options_.kludges;
  const bool read_kludges =
      use == KludgeUse::kAlways || m.may_be_mark ||
      (use == KludgeUse::kToDecode && !FieldsArePrintable(m));
  TextFactsReader* facts = options_.stats ? &options_.stats->text() : nullptr;
  if (facts) facts->Begin();
  // A base keeps its kludges apart from the text.
  for (const Kludge& kludge : m.kludges) {
    if (read_kludges) kludges_.ReadKludge(kludge.line);
    if (facts) facts->ReadKludge(kludge.line);
  }
  IdentityHasher* identity =
      identity_ && identity_takes_text_ ? &*identity_ : nullptr;
  const bool read = read_kludges || identity || facts;
  if (read) {
    pass_.Begin(TextReaders{.kludges = read_kludges ? &kludges_ : nullptr,
                            .identity = identity,
                            .facts = facts});
  }
  source_.ReadText(read ? &pass_ : nullptr);
  if (read) pass_.End();
  Decode();
  ChooseCharset();
}

void RecordLoop::ChooseCharset() {
  Message& m = message_;
  m.charset = {};
  m.charset_from = MessageCharsets::From::kDefault;
  if (choice_ == Choice::kNone) return;
  if (choice_ == Choice::kUtf8) {
    if (m.ascii) return;
    const std::array<std::string_view, 4> fields = {m.from, m.to, m.date,
                                                    m.subject};
    if (!FirstHighByteBeginsUtf8(fields)) return;
  } else if (choice_ == Choice::kBeyondAscii && FieldsArePrintable(m)) {
    return;
  }
  fields_.assign({m.from, m.to, m.date, m.subject});
  m.charset = options_.charsets->Choose(kludges_.found(), fields_);
  m.charset_from = options_.charsets->from();
}

void RecordLoop::Decode() {
  // Only the JSON and the statistics read more than the columns: the
  // report of a million small messages does not parse their dates.
  Message& m = message_;
  if (m.damage.why || !decodes_) return;
  if (!m.addressed) {
    m.flags = StoredAttribute(m.numbers);
    m.written.reset();
  }
  // A base that keeps only a date text has its time read from it too.
  if (!m.written && !m.date.empty()) {
    m.written = FidoDate(m.date, options_.today);
  }
  const AddressKludges& kludges = kludges_.addresses();
  const MessageAddresses a = AddressesOf(m, kludges, options_.netmail);
  m.orig = a.orig;
  m.dest = a.dest;
  m.msgid = kludges.msgid;
  m.utc_offset = TzOffsetMinutes(kludges.tzutc);
}

void RecordLoop::DecideAndWrite() {
  const Message& m = message_;
  // A high-water mark is no message: neither written nor counted.
  if (m.may_be_mark &&
      IsHighWaterMark(m.from, m.subject, kludges_.has_text())) {
    return;
  }
  // Seen at the last run: counted, not written.
  const bool fresh = !identity_ || options_.seen->Meet(identity_->End());
  if (m.damage.why) {
    if (fresh) SayDamaged();
    return;
  }
  if (!fresh) {
    ++counts_.messages;
    return;
  }
  if (options_.stats) {
    options_.stats->Add(m);
    ++counts_.messages;
    if (identity_) ++counts_.fresh;
    return;
  }
  const bool to_you = options_.personal && options_.personal->IsPersonal(
                                               lines_.Columns(m), m.charset);
  // Under --to-me the others are logged, not shown.
  const bool shown = !options_.to_me || to_you;
  lines_.Write(
      m, LineTargets{
             .log = true, .screen = shown && !options_.json, .bold = to_you});
  ++counts_.messages;
  if (identity_) ++counts_.fresh;
  if (to_you) ++counts_.to_you;
  if (shown && options_.json) WriteJson(to_you);
}

void RecordLoop::CheckDelivery() {
  if (!options_.json || !options_.seen) return;
  JsonLines& json = *options_.json;
  if (json.gone()) throw OutputGoneError(json.OutputError());
  if (!json.pending()) options_.seen->Delivered();
}

void RecordLoop::SayDamaged() {
  const Message& m = message_;
  ++counts_.damaged;
  if (!options_.errors) return;
  std::string line = "msgscan: ";
  if (!options_.called.empty()) {
    line.append(Printable(options_.called)).append(": ");
  }
  line.append(Printable(m.damage.file))
      .append(" at byte ")
      .append(std::to_string(m.damage.at))
      .append(" ")
      .append(m.damage.why)
      .append(": message ")
      .append(std::to_string(m.number.value_or(0)))
      .append(" is left out\n");
  options_.errors->WriteError(line);
}

void RecordLoop::WriteJson(bool to_you) {
  const Message& m = message_;
  RecordFacts facts;
  facts.area = options_.area;
  facts.folder = options_.folder;
  facts.base = options_.base;
  char digits[16];
  if (m.number) {
    facts.number = std::string_view(
        digits, std::to_chars(digits, digits + sizeof digits, *m.number).ptr);
  } else if (!m.file.empty()) {
    facts.file = m.file;
  }
  facts.columns = lines_.Columns(m);
  facts.charset = m.charset;
  facts.charset_from = m.charset_from;
  facts.written = m.written;
  facts.utc_offset = m.utc_offset;
  facts.orig = m.orig;
  facts.dest = m.dest;
  facts.msgid = m.msgid;
  facts.flags = m.flags;
  facts.personal = to_you;
  if (identity_) facts.is_new = true;
  facts.packet = options_.packet;
  facts.echo = kludges_.addresses().area;
  options_.json->Write(facts);
}

}  // namespace

void ReportMessages(MessageSource& source, LineWriter& lines,
                    KludgeReader& kludges, StopFlag& stop,
                    const LoopOptions& options, MessageCounts& counts) {
  RecordLoop loop(source, lines, kludges, options, counts);
  // The loop's own work is its end test's step; reading a field and
  // writing a line are steps of their own.
  while (InStep(kStepStartUp, [&] {
    // The last line is whole: a request to stop is honoured here.
    stop.StopIfRequested();
    if (!loop.Read()) return false;
    loop.DecideAndWrite();
    lines.NoteCount(counts.messages);
    loop.CheckDelivery();
    return true;
  })) {
  }
}

}  // namespace msgscan
