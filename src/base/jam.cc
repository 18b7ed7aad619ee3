// A JAM base is read in two steps. The snapshot reads the base header, the
// whole index (four bytes a message kept) and the header again; a
// modification counter that moved means a writer was at work, and the
// snapshot is taken again. Before any message is made, every header the
// index leads to is checked against its entry (signature and number) and
// the texts' file (the text lies in it): a packer renames a new base's
// files over the old ones one by one, and a run between two renames must
// find the mix before it shows anything (SnapshotFaults). The messages are
// then read by the snapshot's offsets. At the end
// the counter is read once more: when it moved, the run stands only if the
// index still begins with the snapshot's and every message read still has
// the attributes it was read with (a writer that only added messages).
#include "base/jam.h"

#include <algorithm>
#include <vector>

#include "base/base_file.h"

namespace msgscan {

namespace {

using namespace jam;

constexpr std::string_view kSignature("JAM\0", 4);
// How much of the headers' file is looked through at once for a header
// that no index entry names.
constexpr int64_t kScanPiece = 16 * 1024;

constexpr char kNotJam[] = "is not a JAM base: its signature is wrong";
constexpr char kIndexOutside[] =
    "is damaged: an index entry points outside the headers' file";
constexpr char kNumbersPastEnd[] =
    "is damaged: its index numbers messages past the largest number";
constexpr char kBadHeader[] =
    "is damaged: a message header's signature is wrong";
constexpr char kWrongNumber[] =
    "is damaged: a message header's number is not its index entry's";
constexpr char kTextOutside[] =
    "is damaged: a message's text lies past the end of the texts' file";

// The flags of a JAM attribute word.
uint16_t FlagsOf(uint32_t a) {
  struct Bit {
    uint32_t jam;
    MessageFlag flag;
  };
  static constexpr Bit kBits[] = {
      {kPrivate, kFlagPrivate},
      {kCrash, kFlagCrash},
      {kRead, kFlagReceived},
      {kSent, kFlagSent},
      {kFileAttach, kFlagFileAttached},
      {kInTransit, kFlagInTransit},
      {kKillSent, kFlagKillSent},
      {kLocal, kFlagLocal},
      {kHold, kFlagHold},
      {kFileRequest, kFlagFileRequest},
  };
  uint16_t flags = 0;
  for (const Bit& bit : kBits) {
    if (a & bit.jam) flags |= bit.flag;
  }
  return flags;
}

// Calls `visit(id, value)` for each subfield of `subfields`, the bytes a
// header's SubfieldLen gives them (as far as the file goes). Writers get
// that length wrong (jamnntpd 1.3 says 8 bytes more than it writes), so the
// subfields end where, by their own lengths, they end: at bytes too few for
// a subfield, at the next header's signature, or at a subfield that would
// run past them.
template <typename Visit>
void ForEachSubfield(std::string_view subfields, Visit visit) {
  size_t pos = 0;
  while (pos < subfields.size()) {
    const size_t left = subfields.size() - pos;
    if (left < static_cast<size_t>(kSubfieldHeaderSize) ||
        subfields.substr(pos, kSignature.size()) == kSignature ||
        Word32(subfields, pos + 4) > left - kSubfieldHeaderSize) {
      return;
    }
    const uint16_t id = Word16(subfields, pos);
    const uint32_t length = Word32(subfields, pos + 4);
    visit(id, subfields.substr(pos + kSubfieldHeaderSize, length));
    pos += kSubfieldHeaderSize + length;
  }
}

// Where the text of the message whose fixed header is `fixed` ends in
// .jdt.
int64_t TextEnd(std::string_view fixed) {
  return int64_t{Word32(fixed, kTextOffsetAt)} + Word32(fixed, kTextLengthAt);
}

class JamBase : public MessageBase {
 public:
  JamBase(FileSystem& files, const std::string& name, Clock* clock)
      : files_(files), name_(name) {
    SnapshotUntilSteady([this](bool last) { return TakeSnapshot(last); },
                        name_ + ".jhr", clock);
  }

  bool Make(MessageBuilder& record) override;
  void CheckUnchanged() override;
  void Close() override {
    for (BaseFile* file : {&*jhr_, &*jdt_, &*jdx_}) file->Close();
  }

 private:
  // Opens the files and reads the index; false when the counter moved
  // meanwhile, or (but for the `last` time) the index ends in entries that
  // a writer may not have finished.
  bool TakeSnapshot(bool last);
  // Reads the index's `entries` into `offsets_` and `outside_`; false when
  // entries at its end lead past the headers' file (the `last` time, a
  // base being written).
  bool ReadIndex(int64_t entries, bool last);
  // Checks the header each index entry leads to against the index (its
  // signature and number) and the texts' file (its text lies in it), before
  // any message is made, so that nothing of two generations is shown. See
  // SnapshotFaults; false when the files do not agree (and, the `last`
  // time, when they are of two generations, raises BaseChanged).
  bool CheckHeaders(bool last);
  // How far the headers the index names reach: the last one's offset, and
  // the end of the last text one claims.
  struct Claims {
    int64_t last_header = 0;
    int64_t text_end = 0;
  };
  // What is wrong with the `i`th index entry's header (none when sound);
  // a sound header's reach is added to `claims`.
  MessageDamage HeaderFault(size_t i, Claims& claims);
  // Whether the headers' file holds a message past the last header the
  // index names, which no entry names; a deleted one there adds its text
  // to `claims`.
  bool UnindexedHeaderAfter(Claims& claims);
  uint32_t Counter() {
    const std::string_view header =
        jhr_->Fresh(0, kBaseHeaderSize, kShortHeader);
    if (header.substr(0, 4) != kSignature) jhr_->Damaged(0, kNotJam);
    return Word32(header, kModCounterAt);
  }
  // Makes the message into `record`.
  void Fill(MessageBuilder& record, uint32_t number, uint32_t date,
            uint32_t attribute, std::string_view subfields,
            uint64_t text_length);
  std::string_view TextPiece(uint64_t at, size_t n) override {
    return jdt_->At(text_at_ + static_cast<int64_t>(at),
                    static_cast<int64_t>(n), kTextOutside);
  }

  FileSystem& files_;
  const std::string name_;
  std::optional<BaseFile> jhr_, jdt_, jdx_;
  uint32_t counter_ = 0;
  uint32_t base_number_ = 0;
  std::vector<uint32_t> offsets_;     // of each index entry's header
  std::vector<uint32_t> attributes_;  // of each message read
  // Each index entry that points outside the headers' file between sound
  // ones: that message's damage.
  std::vector<bool> outside_;
  SnapshotFaults faults_;
  size_t next_ = 0;
  int64_t text_at_ = 0;  // in .jdt, of the message made
  // The SEEN-BY, PATH and Via subfields of the message being made.
  std::vector<std::pair<uint16_t, std::string_view>> trailers_;
};

bool JamBase::ReadIndex(int64_t entries, bool last) {
  offsets_.clear();
  outside_.clear();
  // Each entry is looked at as it is read, so that an index of more than
  // its base holds (a hole in a sparse file) fails at its second entry in a
  // row that leads nowhere, not once all of it is read and held. One such
  // entry between sound ones is that message's damage; entries past the
  // headers' end at the index's end are messages a writer is adding (or an
  // old index read through a packed headers' file), looked at again and
  // then said to be a base being written.
  auto past_end = [&](uint32_t offset) {
    return offset != kNoMessage && offset >= kBaseHeaderSize &&
           offset > jhr_->length() - kFixedHeaderSize;
  };
  size_t past_run = 0;
  for (int64_t i = 0; i < entries; ++i) {
    const uint32_t offset =
        Word32(jdx_->At(i * kIndexEntrySize + 4, 4, kTornIndex), 0);
    const bool past = past_end(offset);
    const bool outside =
        past || (offset != kNoMessage && offset < kBaseHeaderSize);
    past_run = past ? past_run + 1 : 0;
    const bool after_outside = i > 0 && outside_.back();
    if (outside && after_outside &&
        (!past || !past_end(offsets_.back()) || past_run > kMostAdded)) {
      jdx_->Damaged((i - 1) * kIndexEntrySize + 4, kIndexOutside);
    }
    offsets_.push_back(offset);
    outside_.push_back(outside);
  }
  if (past_run > 0) return NotOneGeneration(last, name_ + ".jhr");
  return true;
}

bool JamBase::TakeSnapshot(bool last) {
  jhr_.emplace(files_, name_ + ".jhr");
  jdx_.emplace(files_, name_ + ".jdx");
  counter_ = Counter();
  const std::string_view header = jhr_->At(0, kBaseHeaderSize, kShortHeader);
  base_number_ = Word32(header, kBaseNumberAt);
  const int64_t entries = jdx_->length() / kIndexEntrySize;
  if (!ReadIndex(entries, last)) return false;
  if (Counter() != counter_) return false;
  // The texts' length is taken after the index: a writer adds a message's
  // text before its index entry.
  jdt_.emplace(files_, name_ + ".jdt");
  // The three files are one generation, which a packer's renames would
  // mix.
  if (FirstReplaced({&*jhr_, &*jdx_, &*jdt_})) return false;

  // A writer adds the index entry, the header and the text in an order of
  // its own: what is torn at the end is looked at again before it is
  // called damage.
  if (jdx_->length() % kIndexEntrySize != 0) {
    if (!last) return false;
    jdx_->Damaged(entries * kIndexEntrySize, kTornIndex);
  }
  if (!offsets_.empty() &&
      uint64_t{base_number_} + offsets_.size() - 1 > UINT32_MAX) {
    jhr_->Damaged(kBaseNumberAt, kNumbersPastEnd);
  }
  // The index decides which messages the base holds; the header's count
  // is a hint, wrong in bases some tossers write, and not looked at.
  if (!CheckHeaders(last)) return false;
  attributes_.assign(offsets_.size(), 0);
  next_ = 0;
  return true;
}

MessageDamage JamBase::HeaderFault(size_t i, Claims& claims) {
  const int64_t at = offsets_[i];
  const std::string_view fixed = jhr_->At(at, kFixedHeaderSize, kBadHeader);
  auto fault = [&](int64_t where, const char* why) {
    return MessageDamage{jhr_->name(), where, why};
  };
  if (fixed.substr(0, 4) != kSignature) return fault(at, kBadHeader);
  if (Word32(fixed, kNumberAt) != base_number_ + i) {
    return fault(at + kNumberAt, kWrongNumber);
  }
  claims.last_header = std::max(claims.last_header, at);
  const int64_t text_end = TextEnd(fixed);
  const bool deleted = Word32(fixed, kAttributeAt) & kDeleted;
  if (text_end > jdt_->length()) {
    return deleted ? MessageDamage{} : fault(at + kTextOffsetAt, kTextOutside);
  }
  claims.text_end = std::max(claims.text_end, text_end);
  return {};
}

bool JamBase::UnindexedHeaderAfter(Claims& claims) {
  int64_t from = std::max(claims.last_header + 4, kBaseHeaderSize);
  // The headers' file past its last indexed header holds that header's
  // subfields, and what a writer has not indexed yet; a deleted message
  // that its index entry no longer names stays there too.
  while (from <= jhr_->length() - kFixedHeaderSize) {
    const int64_t n = std::min<int64_t>(kScanPiece, jhr_->length() - from);
    const size_t found = jhr_->At(from, n, kBadHeader).find(kSignature);
    if (found == std::string_view::npos) {
      from += n - static_cast<int64_t>(kSignature.size()) + 1;
      continue;
    }
    const int64_t at = from + static_cast<int64_t>(found);
    from = at + 4;
    if (at > jhr_->length() - kFixedHeaderSize) break;
    const std::string_view fixed = jhr_->At(at, kFixedHeaderSize, kBadHeader);
    if (!(Word32(fixed, kAttributeAt) & kDeleted)) return true;
    const int64_t text_end = TextEnd(fixed);
    if (text_end <= jdt_->length()) {
      claims.text_end = std::max(claims.text_end, text_end);
    }
  }
  return false;
}

bool JamBase::CheckHeaders(bool last) {
  faults_.Clear();
  Claims claims;
  for (size_t i = 0; i < offsets_.size(); ++i) {
    if (offsets_[i] == kNoMessage || outside_[i]) continue;
    if (!faults_.Note(i, HeaderFault(i, claims))) {
      return NotOneGeneration(last, name_ + ".jhr");
    }
  }
  // The last message without its header or its text is a writer's work in
  // progress, or headers read with an older (longer) texts' file: looked
  // at again; a text still missing is then a base being written.
  if (const MessageDamage* fault = faults_.Last()) {
    if (!last) return false;
    if (fault->why == kTextOutside) {
      return NotOneGeneration(last, name_ + ".jhr");
    }
  }
  // A message that no index entry names, or texts past every header's,
  // are a writer's work in progress, or a packed file read with an older
  // one beside it: a writer adds the text, the header and the entry one
  // after another, and a packer renames its files one by one.
  if (UnindexedHeaderAfter(claims)) {
    return NotOneGeneration(last, name_ + ".jhr");
  }
  if (jdt_->length() > claims.text_end) {
    return NotOneGeneration(last, name_ + ".jhr");
  }
  return true;
}

bool JamBase::Make(MessageBuilder& record) {
  while (next_ < offsets_.size()) {
    const size_t i = next_++;
    const int64_t at = offsets_[i];
    if (offsets_[i] == kNoMessage) continue;
    const uint32_t number = base_number_ + static_cast<uint32_t>(i);
    if (outside_[i]) {
      record.Begin(number);
      record.SetDamage({jdx_->name(),
                        static_cast<int64_t>(i) * kIndexEntrySize + 4,
                        kIndexOutside});
      return true;
    }
    // Damage at one index entry is that message's: the others still read.
    if (const MessageDamage* fault = faults_.Of(i)) {
      record.Begin(number);
      record.SetDamage(*fault);
      return true;
    }
    const std::string_view fixed = jhr_->At(at, kFixedHeaderSize, kBadHeader);
    const uint32_t attribute = Word32(fixed, kAttributeAt);
    attributes_[i] = attribute;
    if (attribute & kDeleted) continue;
    const uint32_t subfield_length = Word32(fixed, kSubfieldLengthAt);
    const uint32_t date = Word32(fixed, kDateWrittenAt);
    const int64_t text_at = Word32(fixed, kTextOffsetAt);
    const int64_t text_length = Word32(fixed, kTextLengthAt);
    // The fixed part's view ends here: the subfields may refill the window.
    // The offset was checked: the fixed part lies in the file.
    const int64_t subfields_at = at + kFixedHeaderSize;
    const std::string_view subfields = jhr_->At(
        subfields_at,
        std::min<int64_t>(subfield_length, jhr_->length() - subfields_at),
        kBadHeader);
    // The text is read in pieces when the message's text is read: a base's
    // claim of a long text costs no memory.
    text_at_ = text_at;
    Fill(record, number, date, attribute, subfields,
         static_cast<uint64_t>(text_length));
    return true;
  }
  return false;
}

void JamBase::Fill(MessageBuilder& record, uint32_t number, uint32_t date,
                   uint32_t attribute, std::string_view subfields,
                   uint64_t text_length) {
  record.Begin(number);
  record.SetWritten(CivilFromSeconds(date));
  record.SetFlags(FlagsOf(attribute));
  // One pass: the header's fields and the kludges as they come, the lines
  // that follow the text kept for after it.
  std::optional<Address> orig, dest;
  trailers_.clear();
  // A subfield of one value counts once, the first: a header that holds
  // two (a writer's mistake) is not read as one value laid over another.
  uint32_t seen = 0;
  ForEachSubfield(subfields, [&](uint16_t id, std::string_view v) {
    // The ids of one value: the addresses, names, MSGID, REPLY, subject and
    // PID (0 to 7), the flags and TZUTC.
    if (id <= kPid || id == kFlags || id == kTzUtc) {
      const uint32_t bit = 1u << (id <= kPid ? id : id - kFlags + kPid + 1);
      if (seen & bit) return;
      seen |= bit;
    }
    switch (id) {
      case kSenderName:
        return record.SetFrom(v);
      case kReceiverName:
        return record.SetTo(v);
      case kSubject:
        return record.SetSubject(v);
      case kOrigAddress:
        orig = ParseAddress(v);
        return;
      case kDestAddress:
        dest = ParseAddress(v);
        return;
      case kMsgId:
        return record.AddKludge("MSGID: ", v);
      case kReplyId:
        return record.AddKludge("REPLY: ", v);
      case kPid:
        return record.AddKludge("PID: ", v);
      case kFtsKludge:
        return record.AddKludge(v);
      case kFlags:
        return record.AddKludge("FLAGS ", v);
      case kTzUtc:
        return record.AddKludge("TZUTC: ", v);
      case kSeenBy:
      case kPath:
      case kTrace:
        trailers_.emplace_back(id, v);
        return;
    }
  });
  record.SetAddresses(orig, dest);
  record.AddTextLater(text_length);
  for (const auto& [id, v] : trailers_) {
    record.AddTrailer(id == kSeenBy ? "SEEN-BY: "
                      : id == kPath ? "\x01PATH: "
                                    : "\x01Via ",
                      v);
  }
}

void JamBase::CheckUnchanged() {
  // A file replaced under the run (a pack) keeps its old counter.
  if (BaseFile* file = FirstReplaced({&*jhr_, &*jdx_, &*jdt_})) {
    throw BaseChanged(file->name());
  }
  // Counter() read the headers' file afresh; the index is read afresh too.
  if (Counter() == counter_) return;
  jdx_->Forget();
  for (size_t i = 0; i < offsets_.size(); ++i) {
    const int64_t entry = static_cast<int64_t>(i) * kIndexEntrySize;
    if (Word32(jdx_->At(entry + 4, 4, kTornIndex), 0) != offsets_[i]) {
      throw BaseChanged(name_ + ".jdx");
    }
    if (offsets_[i] != kNoMessage && !outside_[i] && !faults_.Of(i) &&
        Word32(jhr_->At(offsets_[i] + kAttributeAt, 4, kBadHeader), 0) !=
            attributes_[i]) {
      throw BaseChanged(name_ + ".jhr");
    }
  }
}

}  // namespace

std::unique_ptr<MessageBase> OpenJamBase(FileSystem& files,
                                         const std::string& name,
                                         Clock* clock) {
  return std::make_unique<JamBase>(files, name, clock);
}

}  // namespace msgscan
