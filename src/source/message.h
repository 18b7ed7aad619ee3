#ifndef MSGSCAN_SOURCE_MESSAGE_H_
#define MSGSCAN_SOURCE_MESSAGE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "screen/charset.h"
#include "text/address.h"
#include "text/civil_time.h"

namespace msgscan {

// Damage that leaves one message of a base unreadable, where the base's
// other messages read: the file and the byte where it lies, and what is
// wrong ("is damaged: ..."); `why` null for none.
struct MessageDamage {
  std::string_view file;
  int64_t at = 0;
  const char* why = nullptr;
};

// The attribute flags of a message, by name. A stored message's attribute
// word holds them in these bits; a base's are made into them.
enum MessageFlag : uint16_t {
  kFlagPrivate = 1 << 0,
  kFlagCrash = 1 << 1,
  kFlagReceived = 1 << 2,
  kFlagSent = 1 << 3,
  kFlagFileAttached = 1 << 4,
  kFlagInTransit = 1 << 5,
  kFlagOrphan = 1 << 6,
  kFlagKillSent = 1 << 7,
  kFlagLocal = 1 << 8,
  kFlagHold = 1 << 9,
  kFlagFileRequest = 1 << 11,
  kFlagReturnReceiptRequest = 1 << 12,
  kFlagIsReturnReceipt = 1 << 13,
  kFlagAuditRequest = 1 << 14,
  kFlagFileUpdateRequest = 1 << 15,
};

// A kludge that a base keeps apart from the text: its line as a text's
// kludge line would hold it, without the 0x01 and the line end ("MSGID:
// 2:5020/1 1a2b3c4d").
struct Kludge {
  std::string_view line;
};

// One message on its way from where it is stored to its report line,
// decoded once: what its source holds, in the source's own terms, and what
// the record loop reads of its text (the full date, the addresses, the
// MSGID). The views stay valid until the source's next call.
struct Message {
  // Where it comes from: the stored message's file, where the source can
  // tell (empty otherwise), or a base's message number.
  std::string_view file;
  std::optional<uint32_t> number;
  // The header's text fields as a stored message's slots hold them: each
  // up to its first zero byte, and no longer than its slot.
  std::string_view from;
  std::string_view to;
  std::string_view subject;
  // The date column's text: a stored message's date text as it stands, or
  // a base's date as a stored message writes it.
  std::string_view date;
  // How many of those the message holds, in the order stored (from, to,
  // subject, date): fewer only in a stored message cut short.
  int fields = 0;
  // The numeric header fields as a stored message holds them (26 bytes;
  // fewer in one cut short).
  std::string_view numbers;
  // The whole stored header (kHeaderSize bytes) that the four fields lie
  // in, each at the start of its slot, when the source has one: a column
  // may then be copied at its full width from the slot. Empty otherwise.
  std::string_view header;
  // No field holds a byte below 0x20, where the source has looked; false
  // where it has not.
  bool plain = false;
  // No field holds a byte from 0x80 on, where the source has looked; false
  // where it has not.
  bool ascii = false;
  // The folder's first file, under a name a tosser's high-water mark has:
  // it may be no message at all.
  bool may_be_mark = false;
  // A damaged message has its number and no fields or text.
  MessageDamage damage;

  // Empties what a stored message's source sets, the fields above, for
  // the next message of that source. The rest is a base's (whose source
  // makes each record anew) or the record loop's, which sets it afresh for
  // each message it decodes: the report of a million small messages makes
  // no whole new record for each.
  void ResetStored() {
    file = {};
    number.reset();
    from = to = subject = date = {};
    fields = 0;
    numbers = header = {};
    plain = ascii = may_be_mark = false;
    damage = {};
  }

  // A base's own: the addresses as it stores them (`addressed`), its date
  // as a full time, its attributes and its kludges. For the JSON and the
  // statistics the record loop decodes the rest once the text is read: a
  // stored message's date and flags, and for every message who it is from
  // and to (AddressesOf), in `orig` and `dest`.
  bool addressed = false;
  // With `addressed`: `orig` and `dest` hold the nets and nodes of the
  // message's own header, and its zones and points are those of its INTL,
  // FMPT and TOPT kludges, as a stored message's are (a packet's).
  bool zones_in_kludges = false;
  std::optional<Address> orig;
  std::optional<Address> dest;
  std::optional<CivilTime> written;
  uint16_t flags = 0;
  std::span<const Kludge> kludges;

  // What the record loop read of the text (for the JSON): the writer's
  // offset from UTC in minutes (TZUTC) and the MSGID.
  std::optional<int> utc_offset;
  std::string_view msgid;
  // The character set chosen for it, once (see MessageCharsets::Choose),
  // and by which rule; empty where nothing that reads it needs one (its
  // fields are printable ASCII, which read the same in every set).
  std::string_view charset;
  MessageCharsets::From charset_from = MessageCharsets::From::kDefault;
};

// Takes a message's text as it is read, in pieces of any size.
class TextSink {
 public:
  virtual void Take(std::string_view piece) = 0;

 protected:
  ~TextSink() = default;
};

// Where an area's messages come from, one at a time: the gathered stream,
// a folder read in place, a JAM or a Squish base. Each failure is raised
// where it arises.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Reads the next message's header into `message`: false when no message
  // is left. When a read fails, `message` holds the fields read before it.
  virtual bool Next(Message& message) = 0;
  // Reads the text of the message Next gave, up to the end of its text
  // (its zero byte, or the end of what holds it), to `sink`, or passes
  // over it when `sink` is null; then passes over whatever the message's
  // place holds after its text.
  virtual void ReadText(TextSink* sink) = 0;
};

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_MESSAGE_H_
