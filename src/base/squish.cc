// A Squish base is read as a JAM base is (see jam.cc): a snapshot of the
// base header and the index, taken again while a writer changes the
// header, then the messages by the index's frame offsets, then a last look
// at the header. The frames are read by the index, never by following the
// chain, so a chain that loops cannot hold the run; each frame's links
// must still agree with the index, save the last frame's forward link,
// which a writer adding a message sets.
#include "base/squish.h"

#include <algorithm>
#include <vector>

#include "base/base_file.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

using namespace squish;

constexpr char kNotSquish[] =
    "is not a Squish base: its header's length is wrong";
constexpr char kIndexOutside[] =
    "is damaged: an index entry points outside the data file";
constexpr char kBadFrame[] = "is damaged: a frame's signature is wrong";
constexpr char kNotAMessage[] =
    "is damaged: the index points at a frame that holds no message";
constexpr char kChainBroken[] =
    "is damaged: a frame's links do not follow the index (the chain loops "
    "or leaves it)";
constexpr char kFramePastEnd[] =
    "is damaged: a frame's message runs past its frame or the file";
constexpr char kWrongId[] =
    "is damaged: a message's unique id is not its index entry's";
constexpr char kMessageShort[] =
    "is damaged: a message is shorter than its header and control info";

Address AddressAt(std::string_view header, size_t at) {
  const uint16_t zone = Word16(header, at);
  return Address{.zone = zone ? std::optional<int>(zone) : std::nullopt,
                 .net = Word16(header, at + 2),
                 .node = Word16(header, at + 4),
                 .point = Word16(header, at + 6)};
}

// A frame's control info (its kludges) kept at most: a frame that claims
// more is read as far as this.
constexpr uint32_t kControlKept = 64 * 1024;

class SquishBase : public MessageBase {
 public:
  SquishBase(FileSystem& files, const std::string& name, Clock* clock)
      : files_(files), name_(name) {
    SnapshotUntilSteady([this](bool last) { return TakeSnapshot(last); },
                        name_ + ".sqd", clock);
  }

  bool Make(MessageBuilder& record) override;
  void CheckUnchanged() override;
  void Close() override {
    sqd_->Close();
    sqi_->Close();
  }

 private:
  // Opens the files and reads the index; false when the header changed
  // meanwhile, or (but for the `last` time) the index ends in entries that
  // a writer may not have finished.
  bool TakeSnapshot(bool last);
  // Checks each frame the index leads to (its signature, its links, its
  // lengths and its unique id) before any message is made, so that nothing
  // of two generations is shown. See SnapshotFaults; false when the files
  // do not agree (and, the `last` time, when they are of two generations,
  // raises BaseChanged).
  bool CheckFrames(bool last);
  std::string Header() {
    const std::string_view header =
        sqd_->Fresh(0, kBaseHeaderSize, kShortHeader);
    if (Word16(header, kHeaderLengthAt) != kBaseHeaderSize) {
      sqd_->Damaged(kHeaderLengthAt, kNotSquish);
    }
    return std::string(header);
  }
  // Checks the frame header at `at`, the `i`th of the index; returns the
  // length of its message, or sets `damage`.
  uint32_t CheckFrame(size_t i, int64_t at, MessageDamage& damage);
  // Makes the message of `header` (its fixed part) and `control` (its
  // kludges, up to their zero byte) into `record`; its text of
  // `text_length` bytes is read later, in pieces.
  void Fill(MessageBuilder& record, uint32_t number, std::string_view header,
            std::string_view control, uint64_t text_length);
  // The control info of `length` bytes at `at`, up to its zero byte, read
  // in pieces and kept to kControlKept bytes.
  void ReadControl(int64_t at, uint32_t length);
  std::string_view TextPiece(uint64_t at, size_t n) override {
    return sqd_->At(text_at_ + static_cast<int64_t>(at),
                    static_cast<int64_t>(n), kFramePastEnd);
  }

  FileSystem& files_;
  const std::string name_;
  std::optional<BaseFile> sqd_, sqi_;
  std::string header_;
  // Of the message being made: its header, its kludges, and where its text
  // lies.
  std::string message_header_;
  std::string control_;
  int64_t text_at_ = 0;
  std::vector<uint32_t> offsets_;     // of each message's frame
  std::vector<uint32_t> attributes_;  // of each message read
  std::vector<bool> damaged_;         // each message found damaged
  // Each index entry that points outside the data file between sound
  // ones: that message's damage.
  std::vector<bool> outside_;
  SnapshotFaults faults_;
  size_t next_ = 0;
};

bool SquishBase::TakeSnapshot(bool last) {
  sqd_.emplace(files_, name_ + ".sqd");
  sqi_.emplace(files_, name_ + ".sqi");
  header_ = Header();
  const int64_t entries = sqi_->length() / kIndexEntrySize;
  offsets_.clear();
  outside_.clear();
  // Each entry is looked at as it is read: an index of more than its base
  // holds fails at its second entry in a row that leads nowhere. One such
  // entry between sound ones is that message's damage; entries past the
  // frames' end at the index's end are messages a writer is adding (or an
  // old index read through a packed data file), looked at again and then
  // said to be a base being written.
  auto past_end = [&](uint32_t offset) {
    return offset >= kBaseHeaderSize &&
           offset > sqd_->length() - kFrameHeaderSize;
  };
  size_t past_run = 0;
  for (int64_t i = 0; i < entries; ++i) {
    const uint32_t offset =
        Word32(sqi_->At(i * kIndexEntrySize, 4, kTornIndex), 0);
    const bool past = past_end(offset);
    const bool outside = past || offset < kBaseHeaderSize;
    past_run = past ? past_run + 1 : 0;
    const bool after_outside = i > 0 && outside_.back();
    if (outside && after_outside &&
        (!past || !past_end(offsets_.back()) || past_run > kMostAdded)) {
      sqi_->Damaged((i - 1) * kIndexEntrySize, kIndexOutside);
    }
    offsets_.push_back(offset);
    outside_.push_back(outside);
  }
  if (past_run > 0) return NotOneGeneration(last, name_ + ".sqd");
  if (Header() != header_) return false;
  // The two files are one generation, which a packer's renames would mix.
  if (FirstReplaced({&*sqd_, &*sqi_})) return false;

  // What is torn at the end may be a writer's work in progress: it is
  // looked at again before it is called damage.
  if (sqi_->length() % kIndexEntrySize != 0) {
    if (!last) return false;
    sqi_->Damaged(entries * kIndexEntrySize, kTornIndex);
  }
  // The index decides which messages the base holds; the header's count
  // is a hint, and not looked at.
  if (!CheckFrames(last)) return false;
  attributes_.assign(offsets_.size(), 0);
  damaged_.assign(offsets_.size(), false);
  next_ = 0;
  return true;
}

bool SquishBase::CheckFrames(bool last) {
  faults_.Clear();
  for (size_t i = 0; i < offsets_.size(); ++i) {
    if (outside_[i]) continue;
    MessageDamage fault;
    CheckFrame(i, offsets_[i], fault);
    if (!faults_.Note(i, fault)) return NotOneGeneration(last, name_ + ".sqd");
  }
  // The last frame not yet whole is a writer's work in progress, or an
  // index read with an older (longer) data file: looked at again; a frame
  // still past the file's end is then a base being written.
  if (const MessageDamage* fault = faults_.Last()) {
    if (!last) return false;
    if (fault->why == kFramePastEnd)
      return NotOneGeneration(last, name_ + ".sqd");
  }
  // A writer adds a frame, its index entry, and then links the frame
  // before it to it: until then that frame's forward link is 0 (or, being
  // written, the new link's high bytes with the low ones still 0).
  if (offsets_.size() >= 2) {
    const size_t before = offsets_.size() - 2;
    const MessageDamage* fault = faults_.Of(before);
    const uint32_t next =
        Word32(sqd_->At(offsets_[before] + kNextFrameAt, 4, kBadFrame), 0);
    const uint32_t link = offsets_[before + 1];
    bool linking = false;
    for (int low = 32; low >= 0 && !linking; low -= 8) {
      const uint32_t high = low == 32 ? 0 : link & (0xFFFFFFFFu << low);
      linking = next == high && next != link;
    }
    if (fault && fault->why == kChainBroken && linking) {
      return NotOneGeneration(last, name_ + ".sqd");
    }
  }
  return true;
}

uint32_t SquishBase::CheckFrame(size_t i, int64_t at, MessageDamage& damage) {
  auto damaged = [&](int64_t where, const char* why) {
    damage = {sqd_->name(), where, why};
    return 0u;
  };
  const std::string_view frame = sqd_->At(at, kFrameHeaderSize, kBadFrame);
  if (Word32(frame, 0) != kFrameSignature) return damaged(at, kBadFrame);
  if (Word16(frame, kFrameTypeAt) != kMessageFrame) {
    return damaged(at + kFrameTypeAt, kNotAMessage);
  }
  const uint32_t next = Word32(frame, kNextFrameAt);
  const uint32_t prev = Word32(frame, kPrevFrameAt);
  const bool last = i + 1 == offsets_.size();
  // The last frame's forward link may lead to a message added since the
  // snapshot, past the length it took: it is never followed. A link to a
  // neighbour whose entry points outside the file cannot be checked
  // against it: that neighbour is the damaged one.
  const bool prev_known = i == 0 || !outside_[i - 1];
  const bool next_known = last || !outside_[i + 1];
  if ((prev_known && prev != (i > 0 ? offsets_[i - 1] : 0)) ||
      (!last && next_known && next != offsets_[i + 1]) ||
      (last && next != 0 && next < kBaseHeaderSize)) {
    return damaged(at + kNextFrameAt, kChainBroken);
  }
  const uint32_t frame_length = Word32(frame, kFrameLengthAt);
  const uint32_t message_length = Word32(frame, kMessageLengthAt);
  const uint32_t control_length = Word32(frame, kControlLengthAt);
  if (message_length > frame_length ||
      message_length > sqd_->length() - at - kFrameHeaderSize) {
    return damaged(at + kFrameLengthAt, kFramePastEnd);
  }
  if (static_cast<uint64_t>(kMessageHeaderSize) + control_length >
      message_length) {
    return damaged(at + kMessageLengthAt, kMessageShort);
  }
  // The index names the message it leads to by its unique id, which a
  // packer keeps; a writer that keeps none in the header leaves it 0.
  const int64_t id_at = at + kFrameHeaderSize + kUniqueIdAt;
  const uint32_t id = Word32(sqd_->At(id_at, 4, kFramePastEnd), 0);
  if (id != 0 &&
      id != Word32(sqi_->At(static_cast<int64_t>(i) * kIndexEntrySize + 4, 4,
                            kTornIndex),
                   0)) {
    return damaged(id_at, kWrongId);
  }
  return message_length;
}

bool SquishBase::Make(MessageBuilder& record) {
  if (next_ >= offsets_.size()) return false;
  const size_t i = next_++;
  const int64_t at = offsets_[i];
  if (outside_[i]) {
    damaged_[i] = true;
    record.Begin(static_cast<uint32_t>(i + 1));
    record.SetDamage({sqi_->name(), static_cast<int64_t>(i) * kIndexEntrySize,
                      kIndexOutside});
    return true;
  }
  // Damage in one frame is that message's: the others still read.
  if (const MessageDamage* fault = faults_.Of(i)) {
    // Its attribute may lie past the file: the end's check passes it over.
    damaged_[i] = true;
    record.Begin(static_cast<uint32_t>(i + 1));
    record.SetDamage(*fault);
    return true;
  }
  const std::string_view frame = sqd_->At(at, kFrameHeaderSize, kBadFrame);
  const uint32_t message_length = Word32(frame, kMessageLengthAt);
  const uint32_t control_length = Word32(frame, kControlLengthAt);
  // The frame's parts are read as far as a bounded read needs: a frame's
  // claims cost no memory.
  const int64_t body_at = at + kFrameHeaderSize;
  message_header_.assign(sqd_->At(body_at, kMessageHeaderSize, kFramePastEnd));
  attributes_[i] = Word32(message_header_, kAttributeAt);
  ReadControl(body_at + kMessageHeaderSize, control_length);
  text_at_ = body_at + kMessageHeaderSize + control_length;
  Fill(record, static_cast<uint32_t>(i + 1), message_header_, control_,
       message_length - kMessageHeaderSize - control_length);
  return true;
}

void SquishBase::ReadControl(int64_t at, uint32_t length) {
  constexpr uint32_t kPiece = 64 * 1024;
  control_.clear();
  for (uint32_t read = 0; read < length && control_.size() < kControlKept;) {
    const uint32_t n = std::min(kPiece, length - read);
    const std::string_view piece = sqd_->At(at + read, n, kFramePastEnd);
    const size_t zero = piece.find('\0');
    control_.append(piece.substr(0, zero));
    if (zero != std::string_view::npos) break;
    read += n;
  }
  if (control_.size() > kControlKept) control_.resize(kControlKept);
}

void SquishBase::Fill(MessageBuilder& record, uint32_t number,
                      std::string_view body, std::string_view control_info,
                      uint64_t text_length) {
  record.Begin(number);
  record.SetFrom(UpToZero(body.substr(kFromFieldAt, kFromSize)));
  record.SetTo(UpToZero(body.substr(kToFieldAt, kToSize)));
  record.SetSubject(UpToZero(body.substr(kSubjectFieldAt, kSubjectSize)));
  const std::string_view date =
      UpToZero(body.substr(kDateTextAt, kDateTextSize));
  // The date text is the date column's; the DOS date, which has its
  // century, is the message's time (and its column where there is no
  // text).
  if (!date.empty()) record.SetDateText(date);
  if (std::optional<CivilTime> written = CivilFromDos(
          Word16(body, kDateWrittenAt), Word16(body, kDateWrittenAt + 2))) {
    record.SetWritten(*written);
  }
  // Squish keeps the attributes in a stored message's bits.
  record.SetFlags(static_cast<uint16_t>(Word32(body, kAttributeAt)));
  record.SetAddresses(AddressAt(body, kOrigAt), AddressAt(body, kDestAt));
  // The control info: kludges run together, each after a 0x01, ended by a
  // zero byte.
  std::string_view control = control_info;
  while (!control.empty()) {
    const size_t start = control.find('\x01');
    if (start == std::string_view::npos) break;
    control.remove_prefix(start + 1);
    const size_t end = control.find('\x01');
    const std::string_view kludge = control.substr(0, end);
    if (!kludge.empty()) record.AddKludge(kludge);
    if (end == std::string_view::npos) break;
    control.remove_prefix(end);
  }
  record.AddTextLater(text_length);
}

void SquishBase::CheckUnchanged() {
  if (BaseFile* file = FirstReplaced({&*sqd_, &*sqi_})) {
    throw BaseChanged(file->name());
  }
  // Header() read the data file afresh; the index is read afresh too.
  if (Header() == header_) return;
  sqi_->Forget();
  for (size_t i = 0; i < offsets_.size(); ++i) {
    const int64_t entry = static_cast<int64_t>(i) * kIndexEntrySize;
    if (Word32(sqi_->At(entry, 4, kTornIndex), 0) != offsets_[i]) {
      throw BaseChanged(name_ + ".sqi");
    }
    if (!damaged_[i] &&
        Word32(sqd_->At(offsets_[i] + kFrameHeaderSize + kAttributeAt, 4,
                        kBadFrame),
               0) != attributes_[i]) {
      throw BaseChanged(name_ + ".sqd");
    }
  }
}

}  // namespace

std::unique_ptr<MessageBase> OpenSquishBase(FileSystem& files,
                                            const std::string& name,
                                            Clock* clock) {
  return std::make_unique<SquishBase>(files, name, clock);
}

}  // namespace msgscan
