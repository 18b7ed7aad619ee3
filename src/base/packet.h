#ifndef MSGSCAN_BASE_PACKET_H_
#define MSGSCAN_BASE_PACKET_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/message_base.h"
#include "source/kludges.h"
#include "source/text_pass.h"
#include "text/address.h"
#include "text/civil_time.h"

namespace msgscan {

// The sizes of a packet's parts.
namespace packet {
inline constexpr int64_t kHeaderSize = 58;
inline constexpr int64_t kPackedHeaderSize = 14;
inline constexpr int64_t kDateSize = 20;
// The most a name and a subject hold (their zero not counted).
inline constexpr size_t kNameMost = 36;
inline constexpr size_t kSubjectMost = 72;
}  // namespace packet

// The kinds of packet header: type 2 (FTS-0001), 2+ (FSC-0039 and
// FSC-0048: a capability word, zones and points) and 2.2 (FSC-0045:
// points and domains, no date).
enum class PacketType { k2, k2Plus, k22 };

// What a packet's header says of it; never its password.
struct PacketFacts {
  PacketType type = PacketType::k2;
  Address orig;
  Address dest;
  // The time it was made; none for a 2.2 packet, or a date that is none.
  std::optional<CivilTime> made;
};

// A packet's messages, read in place from the file `name` (a type-2, 2+
// or 2.2 packet): each packed message's header words, its date text, its
// addressee, sender and subject, and its text up to its zero byte. A
// message whose header or strings are cut, or whose text runs past the
// packet, is that message's damage; so is one that does not start with a
// packed message's type word, after which nothing more can be read.
std::unique_ptr<MessageBase> OpenPacket(FileSystem& files,
                                        const std::string& name,
                                        PacketFacts* facts = nullptr);

// "2", "2+" or "2.2".
std::string_view PacketTypeName(PacketType type);

// What is wrong with the damaged message `m` of a packet: "message 3 at
// byte 120 WHY".
std::string PacketDamage(const Message& m);

// What a packet read as a stream holds: whether it is one, its header's
// facts, its sound messages and its damaged ones (the last said in `why`).
struct PacketSummary {
  bool packet = false;
  PacketFacts facts;
  int messages = 0;
  int damaged = 0;
  std::string why;
};

// Counts the messages of a packet that comes in pieces of any size, as an
// archive inflates it, holding nothing of it but its header: each packed
// message's header, date and strings are passed over up to their zeros,
// and so is its text. Given `each`, it also reads each message as it
// comes: its fields (as a packet's slots hold them), its header's nets and
// nodes and attributes, and its text through a pass that gives its kludges
// to a kludge reader; `each` is called with the message, that reader and
// the packet's facts once its text has ended (the views valid during the
// call).
class PacketCounter {
 public:
  using Each = std::function<void(Message& message, const KludgeReader&,
                                  const PacketFacts&)>;
  explicit PacketCounter(Each each = nullptr);
  void Take(std::string_view bytes);
  // The packet has ended.
  PacketSummary End();

 private:
  enum class State { kHeader, kType, kFields, kStrings, kText, kDone };
  // Notes damage `why`; nothing after it is read.
  void Damage(const char* why);
  // The bytes of the fixed part being read that are wanted (none while a
  // string or the text is read).
  size_t Want() const;
  // What the fixed part held says.
  void Fixed();

  // With `each_`: keeps `bytes` of the string being read; the message's
  // text begins or ends.
  void KeepString(std::string_view bytes);
  void BeginText();
  void EndText();
  // A string's or the text's next bytes, before their zero; their zero.
  void Read(std::string_view part);
  void EndZeroEnded();

  State state_ = State::kHeader;
  std::string held_;  // the header, or the bytes of a type word or fields
  int zeros_left_ = 0;
  PacketSummary summary_;
  // Reading each message, when asked.
  Each each_;
  std::string fields_;      // the message's header words and date
  std::string strings_[3];  // to, from, subject
  std::unique_ptr<KludgeReader> kludges_;
  std::unique_ptr<TextPass> pass_;
  // Made anew for each message, in storage kept from one to the next.
  MessageBuilder builder_;
  Message message_;
};

}  // namespace msgscan

#endif  // MSGSCAN_BASE_PACKET_H_
