// A packet is read front to back once: each message's place is found by
// searching for the zeros that end its strings and its text in the file's
// window, and its text is then sent from the same place. Nothing of a
// packet is held but the window and the message being read.
#include "base/packet.h"

#include <algorithm>
#include <cstring>

#include "base/base_file.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

using packet::kDateSize;
using packet::kHeaderSize;
using packet::kPackedHeaderSize;

constexpr char kNotPacket[] = "is damaged: it is no packet of type 2";
constexpr char kCutHeader[] =
    "is damaged: a message's header runs past the packet's end";
constexpr char kCutText[] =
    "is damaged: a message's text runs past the packet's end";
constexpr char kNoMessage[] = "is damaged: no packed message starts here";

// The longest string looked for before a message is taken as damaged: a
// writer may keep longer names than the format allows, but not this long.
constexpr int64_t kLongestString = 4096;

// The header's words.
constexpr size_t kOrigNodeAt = 0, kDestNodeAt = 2, kYearAt = 4, kBaudAt = 16,
                 kTypeAt = 18, kOrigNetAt = 20, kDestNetAt = 22,
                 kQOrigZoneAt = 34, kQDestZoneAt = 36, kAuxNetAt = 38,
                 kCapabilityCopyAt = 40, kCapabilityAt = 44, kOrigZoneAt = 46,
                 kDestZoneAt = 48, kOrigPointAt = 50, kDestPointAt = 52,
                 kPointsAt22 = 4;

uint16_t Swapped(uint16_t word) {
  return static_cast<uint16_t>((word >> 8) | (word << 8));
}

PacketFacts FactsOf(std::string_view h) {
  PacketFacts f;
  f.orig = Address{Word16(h, kQOrigZoneAt), Word16(h, kOrigNetAt),
                   Word16(h, kOrigNodeAt), 0};
  f.dest = Address{Word16(h, kQDestZoneAt), Word16(h, kDestNetAt),
                   Word16(h, kDestNodeAt), 0};
  const uint16_t capability = Word16(h, kCapabilityAt);
  if (Word16(h, kBaudAt) == 2) {
    f.type = PacketType::k22;
    f.orig.point = Word16(h, kPointsAt22);
    f.dest.point = Word16(h, kPointsAt22 + 2);
  } else if ((capability & 1) != 0 &&
             Swapped(Word16(h, kCapabilityCopyAt)) == capability) {
    f.type = PacketType::k2Plus;
    if (const uint16_t zone = Word16(h, kOrigZoneAt)) f.orig.zone = zone;
    if (const uint16_t zone = Word16(h, kDestZoneAt)) f.dest.zone = zone;
    f.orig.point = Word16(h, kOrigPointAt);
    f.dest.point = Word16(h, kDestPointAt);
    // A point's packet may name its net 0xFFFF and its real net apart.
    if (f.orig.point != 0 && f.orig.net == 0xFFFF) {
      f.orig.net = Word16(h, kAuxNetAt);
    }
  }
  for (Address* a : {&f.orig, &f.dest}) {
    if (a->zone == 0) a->zone.reset();
  }
  if (f.type != PacketType::k22) {
    CivilTime t;
    t.year = Word16(h, kYearAt);
    t.month = Word16(h, kYearAt + 2) + 1;  // stored from 0
    t.day = Word16(h, kYearAt + 4);
    t.hour = Word16(h, kYearAt + 6);
    t.minute = Word16(h, kYearAt + 8);
    t.second = Word16(h, kYearAt + 10);
    if (t.month >= 1 && t.month <= 12 && t.day >= 1 &&
        t.day <= DaysIn(t.month, t.year) && t.hour < 24 && t.minute < 60 &&
        t.second < 60) {
      f.made = t;
    }
  }
  return f;
}

// Gives `m` what a packed message says: `words`, its header after the type
// word (nodes, nets, attributes, cost) and its date, and its addressee,
// sender and subject, each cut to its slot.
void SetPacked(MessageBuilder& m, std::string_view words,
               const std::string (&strings)[3]) {
  m.SetTo(std::string_view(strings[0]).substr(0, packet::kNameMost));
  m.SetFrom(std::string_view(strings[1]).substr(0, packet::kNameMost));
  m.SetSubject(std::string_view(strings[2]).substr(0, packet::kSubjectMost));
  m.SetDateText(UpToZero(words.substr(kPackedHeaderSize - 2)));
  // The message's own nets and nodes; its zones and points are its
  // kludges', as a stored message's.
  m.SetHeaderNets(Address{std::nullopt, Word16(words, 4), Word16(words, 0), 0},
                  Address{std::nullopt, Word16(words, 6), Word16(words, 2), 0});
  m.SetFlags(Word16(words, 8));
}

class PacketBase final : public MessageBase {
 public:
  PacketBase(FileSystem& files, const std::string& name) : file_(files, name) {
    if (file_.length() < kHeaderSize) file_.Damaged(0, kNotPacket);
    const std::string_view header = file_.At(0, kHeaderSize, kNotPacket);
    if (Word16(header, kTypeAt) != 2) file_.Damaged(kTypeAt, kNotPacket);
    facts_ = FactsOf(header);
  }

  const PacketFacts& facts() const { return facts_; }

  void CheckUnchanged() override {
    // A packet is written whole and renamed into place: one replaced while
    // it was read is another packet (one cut short is met as it is read).
    if (file_.Replaced()) throw BaseChanged(file_.name());
  }
  void Close() override { file_.Close(); }

 protected:
  bool Make(MessageBuilder& m) override;
  std::string_view TextPiece(uint64_t at, size_t n) override {
    return file_.At(text_at_ + static_cast<int64_t>(at),
                    static_cast<int64_t>(n), kCutText);
  }

 private:
  // The end of the zero-ended string at `at` (its zero's place), searched
  // for up to `most` bytes; -1 when the packet ends first.
  int64_t StringEnd(int64_t at, int64_t most);
  // Gives `m` the damage `why` at `at`; nothing after it is read.
  bool Damage(MessageBuilder& m, int64_t at, const char* why) {
    m.SetDamage(MessageDamage{file_.name(), at, why});
    ended_ = true;
    return true;
  }

  BaseFile file_;
  PacketFacts facts_;
  int64_t at_ = kHeaderSize;  // the next message's place
  int64_t text_at_ = 0;
  uint32_t number_ = 0;
  bool ended_ = false;
};

int64_t PacketBase::StringEnd(int64_t at, int64_t most) {
  const int64_t length = file_.length();
  constexpr int64_t kLook = 4096;
  for (int64_t from = at; from < length && from - at <= most; from += kLook) {
    const int64_t n = std::min(kLook, length - from);
    const std::string_view bytes = file_.At(from, n, kCutHeader);
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    if (zero) return from + (static_cast<const char*>(zero) - bytes.data());
  }
  return -1;
}

bool PacketBase::Make(MessageBuilder& m) {
  if (ended_) return false;
  const int64_t length = file_.length();
  const int64_t left = length - at_;
  // Two zero bytes end the packet; a packet cut at its end ends there too.
  if (left < 2) {
    ended_ = true;
    return false;
  }
  const std::string_view type = file_.At(at_, 2, kCutHeader);
  if (Word16(type, 0) == 0) {
    ended_ = true;
    return false;
  }
  m.Begin(++number_);
  if (Word16(type, 0) != 2) return Damage(m, at_, kNoMessage);
  if (left < kPackedHeaderSize + kDateSize) {
    return Damage(m, at_, kCutHeader);
  }
  const std::string header(
      file_.At(at_, kPackedHeaderSize + kDateSize, kCutHeader));
  int64_t at = at_ + kPackedHeaderSize + kDateSize;
  std::string strings[3];  // to, from, subject
  for (std::string& s : strings) {
    const int64_t end = StringEnd(at, kLongestString);
    if (end < 0) return Damage(m, at_, kCutHeader);
    s.assign(file_.At(at, end - at, kCutHeader));
    at = end + 1;
  }
  const int64_t text_end = StringEnd(at, length);
  if (text_end < 0) return Damage(m, at_, kCutText);
  text_at_ = at;
  at_ = text_end + 1;
  SetPacked(m, std::string_view(header).substr(2), strings);
  m.AddTextLater(static_cast<uint64_t>(text_end - text_at_));
  return true;
}

}  // namespace

PacketCounter::PacketCounter(Each each) : each_(std::move(each)) {
  if (each_) {
    kludges_ = std::make_unique<KludgeReader>();
    pass_ = std::make_unique<TextPass>();
  }
}

void PacketCounter::KeepString(std::string_view bytes) {
  std::string& s = strings_[3 - zeros_left_];
  const size_t most =
      zeros_left_ == 1 ? packet::kSubjectMost : packet::kNameMost;
  if (s.size() < most) s.append(bytes.substr(0, most - s.size()));
}

void PacketCounter::BeginText() {
  kludges_->Begin(false, true);
  pass_->Begin(TextReaders{.kludges = kludges_.get()});
}

void PacketCounter::EndText() {
  pass_->End();
  MessageBuilder& m = builder_;
  m.Begin(static_cast<uint32_t>(summary_.messages + summary_.damaged));
  SetPacked(m, fields_, strings_);
  m.Fill(message_);
  each_(message_, *kludges_, summary_.facts);
  for (std::string& s : strings_) s.clear();
}

void PacketCounter::Damage(const char* why) {
  ++summary_.damaged;
  summary_.why = "message " +
                 std::to_string(summary_.messages + summary_.damaged) + " " +
                 why;
  state_ = State::kDone;
}

size_t PacketCounter::Want() const {
  switch (state_) {
    case State::kHeader:
      return kHeaderSize;
    case State::kType:
      return 2;
    case State::kFields:
      return kPackedHeaderSize - 2 + kDateSize;
    default:
      return 0;
  }
}

void PacketCounter::Fixed() {
  if (state_ == State::kHeader) {
    if (Word16(held_, kTypeAt) != 2) {
      summary_.why = kNotPacket;
      state_ = State::kDone;
    } else {
      summary_.packet = true;
      summary_.facts = FactsOf(held_);
      state_ = State::kType;
    }
  } else if (state_ == State::kType) {
    const uint16_t type = Word16(held_, 0);
    if (type == 0) {
      state_ = State::kDone;
    } else if (type != 2) {
      Damage(kNoMessage);
    } else {
      state_ = State::kFields;
    }
  } else {
    state_ = State::kStrings;
    zeros_left_ = 3;
    if (each_) fields_ = held_;
  }
  held_.clear();
}

void PacketCounter::Read(std::string_view part) {
  if (state_ == State::kStrings) {
    KeepString(part);
  } else {
    pass_->Take(part);
  }
}

void PacketCounter::EndZeroEnded() {
  if (state_ == State::kStrings) {
    if (--zeros_left_ == 0) {
      state_ = State::kText;
      if (each_) BeginText();
    }
    return;
  }
  ++summary_.messages;
  if (each_) EndText();
  state_ = State::kType;
}

void PacketCounter::Take(std::string_view bytes) {
  while (!bytes.empty() && state_ != State::kDone) {
    // The header, a type word and a message's fixed fields are counted out.
    if (const size_t want = Want()) {
      const size_t take = std::min(bytes.size(), want - held_.size());
      held_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (held_.size() < want) return;
      Fixed();
      continue;
    }
    // The strings and the text end at their zeros.
    const size_t zero = bytes.find('\0');
    if (each_) Read(bytes.substr(0, zero));
    if (zero == std::string_view::npos) return;
    bytes.remove_prefix(zero + 1);
    EndZeroEnded();
  }
}

PacketSummary PacketCounter::End() {
  switch (state_) {
    case State::kHeader:
      summary_.why = kNotPacket;
      break;
    case State::kFields:
    case State::kStrings:
      Damage(kCutHeader);
      break;
    case State::kText:
      Damage(kCutText);
      break;
    case State::kType:
    case State::kDone:
      break;
  }
  return summary_;
}

std::string_view PacketTypeName(PacketType type) {
  switch (type) {
    case PacketType::k2Plus:
      return "2+";
    case PacketType::k22:
      return "2.2";
    case PacketType::k2:
      break;
  }
  return "2";
}

std::string PacketDamage(const Message& m) {
  return "message " + std::to_string(m.number.value_or(0)) + " at byte " +
         std::to_string(m.damage.at) + " " + m.damage.why;
}

std::unique_ptr<MessageBase> OpenPacket(FileSystem& files,
                                        const std::string& name,
                                        PacketFacts* facts) {
  auto base = std::make_unique<PacketBase>(files, name);
  if (facts) *facts = base->facts();
  return base;
}

}  // namespace msgscan
