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
  // The character set chosen for it, and by which rule.
  std::string_view charset = kDefaultCharset;
  MessageCharsets::From charset_from = MessageCharsets::From::kDefault;
  // The date as a full time, and the writer's offset from UTC.
  std::optional<CivilTime> written;
  std::optional<int> utc_offset;
  std::optional<Address> orig;
  std::optional<Address> dest;
  std::string_view msgid;
  uint16_t flags = 0;  // the attribute flags, in a stored message's bits
  bool personal = false;
  std::optional<bool> is_new;  // none when new messages are not tracked
  // A packet's own: its type, origin, destination and when it was made,
  // and the echo its message's AREA line names (empty for netmail).
  struct Packet {
    std::string_view type;
    Address orig;
    Address dest;
    std::optional<CivilTime> made;
  };
  const Packet* packet = nullptr;
  std::string_view echo;
  // The entry of a bundle the packet is, where it is one.
  std::string_view entry;
};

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
  // `charsets` decode the fields in the character set chosen for each.
  JsonLines(Console& console, Charsets& charsets);
  // Sends what is held; a failure here (no memory as the run unwinds) is
  // passed over: the run's own is the one reported.
  ~JsonLines();
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  // The line of `record`, with its line end.
  std::string Line(const RecordFacts& record);
  // Writes the line of `record`; lines go out in large blocks.
  void Write(const RecordFacts& record);
  // Sends what is held and waits until the console has written it.
  void Flush();
  // Whether lines are held, not sent yet.
  bool pending() const { return console_.holds(); }
  // Whether the output went away or failed: a line sent was not taken.
  bool gone() const { return console_.gone(); }
  // The system's error of the output's failure, if it said one (a closed
  // pipe says none).
  int OutputError() { return console_.TakeOutputError(); }
  // Drops the lines held: they were not given, and are given again.
  void Discard() { console_.Discard(); }

 private:
  void AppendLine(const RecordFacts& record, std::string& line);
  // Where the record is: its area, folder, base, file and entry.
  void AppendPlace(std::string& line, const RecordFacts& record);
  // Appends `bytes`, decoded in `charset`, to `out` as a JSON string.
  void AppendDecoded(std::string& out, std::string_view charset,
                     std::string_view bytes);

  Console& console_;
  MessageCharsets charsets_;
  std::u32string chars_;
  std::string utf8_;
  // The last place written, and its JSON.
  struct Place {
    bool made = false;
    std::string area, folder, file, entry;
    bool has_file = false;
    BaseKind base = BaseKind::kMsg;
    std::string json;
  };
  Place place_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_JSON_LINES_H_
