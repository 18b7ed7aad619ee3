#ifndef MSGWRITE_BASE_MESSAGE_H_
#define MSGWRITE_BASE_MESSAGE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace msgwrite {

// One message of a JAM or Squish base, as the base writers take it. Each
// writer keeps what its format has room for.
struct BaseMessage {
  std::string from;
  std::string to;
  std::string subject;
  // "zone:net/node.point" (JAM keeps the text; Squish the numbers).
  std::string orig;
  std::string dest;
  // JAM: the date written, seconds since 1970 in the writer's local time.
  uint32_t seconds = 0;
  // Squish: the date written in the DOS form, and its own date text.
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
  std::string date_text;
  // Kludges without their 0x01 ("MSGID: 2:5020/1 1a2b3c4d", "CHRS: CP866 2").
  std::vector<std::string> kludges;
  // The text, lines ended by CR. Squish keeps SEEN-BY and PATH here.
  std::string text;
  // JAM: the SEEN-BY and PATH lines' values, kept as subfields.
  std::vector<std::string> seen_by;
  std::vector<std::string> path;
  // In the base's own bits (JAM's attribute word, Squish's).
  uint32_t attribute = 0;
  // JAM: the deleted bit is set; Squish: the frame is free, out of the
  // index.
  bool deleted = false;
  // Squish: the unique id of the message, which a packer keeps; 0 for the
  // next after the one before.
  uint32_t unique_id = 0;
  // JAM: the header's SubfieldLen says this many bytes more than its
  // subfields hold (the next header, or the file's end), as jamnntpd 1.3
  // writes the posts it takes.
  uint32_t subfield_slack = 0;
  // JAM: the header and the text begin at a multiple of this in their files
  // (zeros before them; 0 for none): crashmail reads a base's numbers byte
  // by byte as signed, and misreads every offset with a byte of 0x80 or
  // more below its top one.
  uint32_t align = 0;
  // JAM: subfields written after the message's own (id and value), such as
  // a second From that a writer left.
  std::vector<std::pair<uint16_t, std::string>> extra_subfields;
};

}  // namespace msgwrite

#endif  // MSGWRITE_BASE_MESSAGE_H_
