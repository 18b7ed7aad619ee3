/*
 * Builds a message base's header, text and index files as three strings. WriteJam goes through the
 * messages once: Subfields packs names, addresses and kludges into one block and hands back the
 * message and reply ids, whose CRCs go into the message header. Offsets are taken from the
 * strings' current sizes, so the order of the appends matters. The base header is filled in last,
 * because it holds the count of active messages.
 */
#include "msgwrite/jam_writer.h"

#include <cctype>
#include <string_view>

#include "msgwrite/bytes.h"

namespace msgwrite {

namespace {

// Works bit by bit: -(crc & 1) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied only then. Empty input gives 0, not the 0xFFFFFFFF that WriteJam stores
// for a missing id.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return ~crc;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(c));
  return out;
}

// The length counts the value alone, with no ending zero or padding: "abc" takes 2 + 2 + 4 + 3 =
// 11 bytes.
void PutSubfield(std::string& out, uint16_t id, std::string_view value) {
  Put16(out, id);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(value.size()));
  out.append(value);
}

// Leaves `text` untouched on a mismatch, so several prefixes can be tried in turn.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string Subfields(const BaseMessage& m, std::string& msgid,
                      std::string& reply) {
  std::string out;
  if (!m.orig.empty()) PutSubfield(out, 0, m.orig);
  if (!m.dest.empty()) PutSubfield(out, 1, m.dest);
  PutSubfield(out, 2, m.from);
  PutSubfield(out, 3, m.to);
  PutSubfield(out, 6, m.subject);
  for (const std::string& kludge : m.kludges) {
    std::string_view k = kludge;
    if (TakePrefix(k, "MSGID: ")) {
      // If MSGID occurs twice, both get a subfield but the last one decides the CRC.
      msgid = k;
      PutSubfield(out, 4, k);
    } else if (TakePrefix(k, "REPLY: ")) {
      reply = k;
      PutSubfield(out, 5, k);
    } else if (TakePrefix(k, "PID: ")) {
      PutSubfield(out, 7, k);
    } else if (TakePrefix(k, "TZUTC: ")) {
      PutSubfield(out, 2004, k);
    } else {
      PutSubfield(out, 2000, k);
    }
  }
  for (const std::string& line : m.seen_by) PutSubfield(out, 2001, line);
  for (const std::string& line : m.path) PutSubfield(out, 2002, line);
  for (const auto& [id, value] : m.extra_subfields) PutSubfield(out, id, value);
  return out;
}

}  // namespace

JamFiles WriteJam(const std::vector<BaseMessage>& messages,
                  uint32_t base_number, uint32_t counter,
                  std::optional<uint32_t> active_said) {
  JamFiles files;
  uint32_t active = 0;
  files.jhr.assign(1024, '\0');
  uint32_t number = base_number;
  for (const BaseMessage& m : messages) {
    std::string msgid, reply;
    const std::string subfields = Subfields(m, msgid, reply);
    if (m.align) {
      for (std::string* file : {&files.jhr, &files.jdt}) {
        // Rounds up to a multiple: with align 4, 1030 bytes become 1032. This must come before the
        // offsets below are taken.
        file->resize((file->size() + m.align - 1) / m.align * m.align, '\0');
      }
    }
    const uint32_t header_at = static_cast<uint32_t>(files.jhr.size());
    const uint32_t text_at = static_cast<uint32_t>(files.jdt.size());
    files.jdt += m.text;
    std::string& h = files.jhr;
    h.append("JAM\0", 4);
    Put16(h, 1);  // revision
    Put16(h, 0);
    // The slack raises only the stated length; no bytes are added for it.
    Put32(h, static_cast<uint32_t>(subfields.size()) + m.subfield_slack);
    Put32(h, 0);  // times read
    Put32(h, msgid.empty() ? 0xFFFFFFFF : Crc32(Lower(msgid)));
    Put32(h, reply.empty() ? 0xFFFFFFFF : Crc32(Lower(reply)));
    Put32(h, 0);  // reply to
    Put32(h, 0);  // first reply
    Put32(h, 0);  // next reply
    Put32(h, m.seconds);
    Put32(h, m.seconds);  // received
    Put32(h, m.seconds);  // processed
    Put32(h, number++);
    Put32(h, m.attribute | (m.deleted ? 0x80000000 : 0));
    Put32(h, 0);  // attributes 2
    Put32(h, text_at);
    Put32(h, static_cast<uint32_t>(m.text.size()));
    Put32(h, 0xFFFFFFFF);  // password
    Put32(h, 0);           // cost
    h += subfields;
    // Deleted messages get their 8 index bytes too, so an entry's position matches its number:
    // from base number 5, message 7 is at byte 16.
    Put32(files.jdx, Crc32(Lower(m.to)));
    Put32(files.jdx, header_at);
    if (!m.deleted) ++active;
  }
  std::string base;
  base.append("JAM\0", 4);
  Put32(base, 0x386D4380);  // created: 1 Jan 2000
  Put32(base, counter);
  Put32(base, active_said.value_or(active));
  Put32(base, 0xFFFFFFFF);  // no password
  Put32(base, base_number);
  // Overwrites the first 24 of the 1024 reserved bytes without changing the size, so the stored
  // offsets stay right.
  files.jhr.replace(0, base.size(), base);
  return files;
}

}  // namespace msgwrite
