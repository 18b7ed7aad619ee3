#ifndef MSGSCAN_BASE_MESSAGE_BUILDER_H_
#define MSGSCAN_BASE_MESSAGE_BUILDER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "source/message.h"
#include "text/address.h"
#include "text/layout.h"

namespace msgscan {

// A message of a base, made into what the record loop reads of a message:
// the header's fields, each cut as a stored message's slot would hold it
// (the first of each kind counts), its numbers as a stored message holds
// them, and its text with the kludges as kludge lines, so that --new knows
// a base's message by the same content rule as a stored one.
class MessageBuilder {
 public:
  // Starts the next message, with the number the base gives it.
  void Begin(uint32_t number);

  // The header's text fields, each cut to its slot; the first of each
  // counts.
  void SetFrom(std::string_view from);
  void SetTo(std::string_view to);
  void SetSubject(std::string_view subject);
  void SetDate(std::string_view date);
  // The date as a stored message writes it (see StoredDate).
  void SetDate(const CivilTime& date);
  // The addresses: nets and nodes go in the numbers, and where the kludges
  // name none, the zones go in an INTL kludge and the points in FMPT and
  // TOPT ones, as a netmail's stored message has them.
  void SetAddresses(const std::optional<Address>& orig,
                    const std::optional<Address>& dest);
  // The attribute word, in the stored-message bits.
  void SetAttribute(uint16_t attribute);

  // One kludge line: its bytes after the 0x01, without a line end.
  void AddKludge(std::string_view kludge);
  void AddKludge(std::string_view prefix, std::string_view value);
  // The text, as the base holds it (lines end with CR).
  void AddText(std::string_view text);
  // In place of AddText: a text of `length` bytes that the base gives in
  // pieces when it is read (see Send), never held whole.
  void AddTextLater(uint64_t length);
  // A line after the text (a SEEN-BY, a PATH or a Via line): `prefix` and
  // `value`, after a line end that the text lacked.
  void AddTrailer(std::string_view prefix, std::string_view value);

  // Ends the message; it stays until the next Begin.
  void End();
  // In place of the rest, after Begin: the message cannot be read, for
  // `damage`.
  void SetDamage(const MessageDamage& damage) { damage_ = damage; }

  uint32_t number() const { return number_; }
  // The message made: its fields, numbers and number, valid until the next
  // Begin.
  void Fill(Message& message) const;
  // Sends its text to `sink` in pieces, as far as its first zero byte: the
  // kludge lines, the text (read through `piece(at, n)` for one given
  // later), and the lines after it.
  using TextPiece = std::function<std::string_view(uint64_t at, size_t n)>;
  void Send(TextSink& sink, const TextPiece& piece) const;

 private:
  struct Field {
    std::string bytes;
    bool set = false;
  };
  static void Set(Field& field, std::string_view bytes, int32_t slot);
  void SetNumber(int index, uint16_t value);
  // Writes the INTL, FMPT and TOPT kludges the addresses call for, once,
  // before the first line that is not a kludge.
  void AddAddressKludges();

  Field from_, to_, subject_, date_;
  std::array<char, kNumericFieldsSize> numbers_{};
  std::string text_;
  // A text given later: its length, and the lines after it, each whole.
  bool later_ = false;
  MessageDamage damage_;
  uint64_t later_length_ = 0;
  bool ends_line_before_later_ = true;
  std::vector<std::string> later_trailers_;
  uint32_t number_ = 0;
  std::optional<Address> orig_, dest_;
  bool address_kludges_due_ = false;
  bool named_address_ = false;  // a kludge named the zones or points
  bool ends_line_ = true;       // the text so far ends a line
};

// The date as a stored message writes it: "DD Mon YY  HH:MM:SS".
inline constexpr size_t kStoredDateLength = 19;
std::string StoredDate(const CivilTime& time);
// The same into `out`, which takes kStoredDateLength bytes.
void WriteStoredDate(const CivilTime& time, char* out);
// The civil time of `seconds` since 1970, read as UTC.
CivilTime CivilFromSeconds(uint32_t seconds);
// The civil time of a DOS date and time word; none when it names no time.
std::optional<CivilTime> CivilFromDos(uint16_t date, uint16_t time);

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
