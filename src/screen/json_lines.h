#ifndef MSGSCAN_SCREEN_JSON_LINES_H_
#define MSGSCAN_SCREEN_JSON_LINES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/charset.h"
#include "screen/screen_writer.h"
#include "text/address.h"
#include "text/address_kludges.h"
#include "text/base_kind.h"

namespace msgscan {

// What is known of one reported message.
struct RecordFacts {
  std::string_view area;  // empty when the run has none
  std::string_view folder;
  std::optional<std::string_view> file;  // none when it cannot be told
  BaseKind base = BaseKind::kMsg;        // the kind of the area's message base
  // A base's number of the message, in digits; none for a stored message.
  std::optional<std::string_view> number;
  // The columns as written: sender, addressee, date, subject.
  std::span<const RecordColumn> columns;
  // The numeric header fields as stored (26 bytes, fewer in a short file).
  std::string_view numbers;
  const CharsetKludges* charset = nullptr;
  const AddressKludges* addresses = nullptr;
  bool personal = false;
  std::optional<bool> is_new;  // none when new messages are not tracked
  // The message is netmail whatever its text says: it is in the node's
  // netmail area.
  bool netmail = false;
};

// The ISO 8601 form of a FidoNet date, in either of its forms ("01 Jan 86
// 02:34:56", and SEAdog's "Mon  1 Jan 86 02:34"): its two-digit year takes
// the century that puts the date at most one year after `today`, and with
// `offset_minutes` (a TZUTC kludge's) the offset follows ("+03:00"). None
// when it does not parse or names no day that exists.
std::optional<std::string> IsoDate(std::string_view date,
                                   const CivilTime& today,
                                   std::optional<int> offset_minutes = {});

// The same date as a civil time; none when it is no date.
std::optional<CivilTime> FidoDate(std::string_view date,
                                  const CivilTime& today);

// Who a message is from and to. Echomail is from the address of its last
// Origin line, else of its MSGID, and to no one address. Netmail is from
// and to the header's nets and nodes (`numbers`), with the zones of INTL
// and the points of FMPT and TOPT. The header's four words after the nets
// are never read as zones or points: writers keep their own things there
// (date stamps). A message of the node's netmail (`netmail`), or with
// INTL, FMPT or TOPT, is netmail even with an Origin line, as editors
// write them. A net and a node of 0 are no address.
struct MessageAddresses {
  std::optional<Address> orig;
  std::optional<Address> dest;
};
MessageAddresses AddressesOf(std::string_view numbers,
                             const AddressKludges& kludges, bool netmail);

// The minutes east of UTC that a TZUTC kludge's value says ("0300",
// "+0300", "-0500"); none when it is malformed.
std::optional<int> TzOffsetMinutes(std::string_view tzutc);

// The names of the attribute word's flags, in bit order.
std::vector<std::string_view> AttributeNames(uint16_t attribute);

// Appends `text` to `out` as a JSON string, quotes included; valid UTF-8
// in, valid JSON out.
void AppendJsonString(std::string& out, std::string_view text);
// The same for `text` in any bytes (a file's, an area's or a folder's
// name): each byte that is not part of valid UTF-8 is written as U+FFFD.
void AppendJsonText(std::string& out, std::string_view text);
// The same, or null for an empty `text`.
void AppendJsonTextOrNull(std::string& out, std::string_view text);

// One JSON object per reported message, a line each, to standard output:
// the area and folder, the file, from, to and subject decoded to UTF-8 as
// the terminal decodes them, the date as written and in ISO 8601, the
// addresses, the MSGID, the attribute flags by name, the charset used, and
// whether it is new and personal.
class JsonLines {
 public:
  JsonLines(Console& console, Charsets& charsets,
            const std::string& default_charset);
  ~JsonLines() { Flush(); }
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  // The line of `record`, with its line end.
  std::string Line(const RecordFacts& record);
  // Writes the line of `record`; lines go out in large blocks.
  void Write(const RecordFacts& record);
  // Sends what is held and waits until the console has written it.
  void Flush();
  // The day of the run, which two-digit years are read against.
  void SetToday(const CivilTime& today) { today_ = today; }

 private:
  // Hands what is held to the console.
  void Send();
  void AppendLine(const RecordFacts& record, std::string& line);
  // Appends `bytes`, decoded in `charset`, to `out` as a JSON string.
  void AppendDecoded(std::string& out, const std::string& charset,
                     std::string_view bytes);

  Console& console_;
  MessageCharsets charsets_;
  std::string pending_;
  std::u32string chars_;
  std::string utf8_;
  std::vector<std::string_view> fields_;
  CivilTime today_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_JSON_LINES_H_
