#ifndef MSGSCAN_BASE_MESSAGE_BUILDER_H_
#define MSGSCAN_BASE_MESSAGE_BUILDER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/message.h"
#include "text/address.h"
#include "text/civil_time.h"

namespace msgscan {

// A message of a base, made into the record the record loop reads, in the
// base's own terms: its fields as the base holds them (the first of each
// kind counts), its addresses, date and attributes as values, its kludges
// as a list, and its text with the lines the base keeps after it (SEEN-BY,
// PATH and Via), as a stored message's text ends in them.
class MessageBuilder {
 public:
  // Starts the next message, with the number the base gives it.
  void Begin(uint32_t number);

  // The header's text fields, each up to its first zero byte; the first of
  // each counts.
  void SetFrom(std::string_view from);
  void SetTo(std::string_view to);
  void SetSubject(std::string_view subject);
  // A date text the base keeps beside its date; it is the date column's.
  void SetDateText(std::string_view date);
  // The date as a full time; the date column writes it where the base
  // keeps no date text.
  void SetWritten(const CivilTime& written);
  void SetAddresses(const std::optional<Address>& orig,
                    const std::optional<Address>& dest);
  // For a message that keeps its zones and points in INTL, FMPT and TOPT
  // kludges in its text, as a stored message does (a packet's): the nets
  // and nodes of its own header.
  void SetHeaderNets(const Address& orig, const Address& dest);
  // The attributes, as named flags (MessageFlag).
  void SetFlags(uint16_t flags);

  // One kludge: its line after the 0x01, without a line end, or its
  // keyword (with what follows it) and value.
  void AddKludge(std::string_view kludge);
  void AddKludge(std::string_view prefix, std::string_view value);
  // The text: `length` bytes that the base gives in pieces when it is read
  // (see Send), never held whole.
  void AddTextLater(uint64_t length);
  // A line after the text (a SEEN-BY, a PATH or a Via line): `prefix` and
  // `value`, after a line end that the text lacked.
  void AddTrailer(std::string_view prefix, std::string_view value);

  // In place of the rest, after Begin: the message cannot be read, for
  // `damage`.
  void SetDamage(const MessageDamage& damage) { damage_ = damage; }

  uint32_t number() const { return number_; }
  // The message made, valid until the next Begin.
  void Fill(Message& message);
  // Sends its text to `sink` in pieces, as far as its first zero byte: the
  // text (read through `piece(at, n)`), and the lines after it.
  using TextPiece = std::function<std::string_view(uint64_t at, size_t n)>;
  void Send(TextSink& sink, const TextPiece& piece) const;

 private:
  struct Field {
    std::string bytes;
    bool set = false;
  };
  static void Set(Field& field, std::string_view bytes);

  Field from_, to_, subject_, date_;
  std::optional<CivilTime> written_;
  std::optional<Address> orig_, dest_;
  bool addressed_ = false;
  bool zones_in_kludges_ = false;
  uint16_t flags_ = 0;
  // The kludges' lines, one after another, and where each ends.
  std::string kludge_bytes_;
  std::vector<size_t> kludge_ends_;
  std::vector<Kludge> kludges_;
  uint64_t text_length_ = 0;
  // The lines after the text, each whole.
  std::vector<std::string> trailers_;
  MessageDamage damage_;
  uint32_t number_ = 0;
};

// A little-endian word of `bytes` at `at`, which must hold it.
inline uint16_t Word16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}
inline uint32_t Word32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(Word16(bytes, at)) |
         static_cast<uint32_t>(Word16(bytes, at + 2)) << 16;
}

}  // namespace msgscan

#endif  // MSGSCAN_BASE_MESSAGE_BUILDER_H_
