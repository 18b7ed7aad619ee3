/*
 * Builds a message base as a data file of linked frames and an index of the live ones. WriteSquish
 * appends one frame per message and patches the previous frame's forward link once the new offset
 * is known. Live and deleted messages form two separate chains but share one run of ids. The base
 * header is written last, over 256 reserved bytes, when the chain ends, count and next id are
 * known.
 */
#include "msgwrite/squish_writer.h"

#include <cstdio>
#include <string_view>

#include "msgwrite/bytes.h"

namespace msgwrite {

namespace {

// Overwrites four bytes in place, so the offsets after them do not move.
void Set32(std::string& out, size_t at, uint32_t v) {
  std::string word;
  Put32(word, v);
  out.replace(at, 4, word);
}

// "zone:net/node.point" as four words.
void PutAddress(std::string& out, const std::string& address) {
  // Parts that sscanf does not reach stay zero: "2:280/464" gives point 0, and an empty address
  // four zero words.
  unsigned zone = 0, net = 0, node = 0, point = 0;
  std::sscanf(address.c_str(), "%u:%u/%u.%u", &zone, &net, &node, &point);
  Put16(out, zone);
  Put16(out, net);
  Put16(out, node);
  Put16(out, point);
}

// Always 238 bytes, as the text fields are cut or padded to their slots; the id is at byte 214.
std::string MessageHeader(const BaseMessage& m, uint32_t id) {
  std::string h;
  Put32(h, m.attribute);
  PutSlot(h, m.from, 36);
  PutSlot(h, m.to, 36);
  PutSlot(h, m.subject, 72);
  PutAddress(h, m.orig);
  PutAddress(h, m.dest);
  Put16(h, m.dos_date);
  Put16(h, m.dos_time);
  Put16(h, m.dos_date);  // arrived
  Put16(h, m.dos_time);
  Put16(h, 0);  // offset from UTC
  Put32(h, 0);  // reply to
  h.append(36, '\0');
  Put32(h, id);
  PutSlot(h, m.date_text, 20);
  return h;
}

}  // namespace

SquishFiles WriteSquish(const std::vector<BaseMessage>& messages,
                        uint32_t slack, std::optional<uint32_t> count_said) {
  SquishFiles files;
  std::string& d = files.sqd;
  // With this space reserved no frame can start at offset 0, so 0 can mean "no frame" in the
  // links.
  d.assign(256, '\0');
  uint32_t first = 0, last = 0, first_free = 0, last_free = 0;
  uint32_t count = 0;
  uint32_t id = 1;
  for (const BaseMessage& m : messages) {
    // A given id also moves the numbering: after 10, a message without its own id gets 11. Deleted
    // messages use up ids too.
    if (m.unique_id != 0) id = m.unique_id;
    std::string control;
    for (const std::string& kludge : m.kludges) control += "\x01" + kludge;
    control += '\0';
    const std::string header = MessageHeader(m, id);
    const uint32_t length =
        static_cast<uint32_t>(header.size() + control.size() + m.text.size());
    const uint32_t at = static_cast<uint32_t>(d.size());
    // A reference, so the assignment at the loop's end moves on the chain this message belongs to.
    uint32_t& tail = m.deleted ? last_free : last;
    // Linked behind the chain's last frame.
    if (tail != 0) Set32(d, tail + 4, at);
    Put32(d, 0xAFAE4453);
    Put32(d, 0);     // next
    Put32(d, tail);  // prev
    // Room in the frame, then the bytes used; neither counts the 28-byte frame header.
    Put32(d, length + slack);
    Put32(d, length);
    Put32(d, static_cast<uint32_t>(control.size()));
    Put16(d, m.deleted ? 1 : 0);
    Put16(d, 0);
    d += header;
    d += control;
    d += m.text;
    d.append(slack, '\0');
    if (m.deleted) {
      if (first_free == 0) first_free = at;
    } else {
      if (first == 0) first = at;
      ++count;
      Put32(files.sqi, at);
      Put32(files.sqi, id);
      Put32(files.sqi, 0);
    }
    tail = at;
    ++id;
  }
  std::string h;
  Put16(h, 256);
  Put16(h, 0);
  Put32(h, count_said.value_or(count));  // num_msg
  Put32(h, count_said.value_or(count));  // high_msg
  Put32(h, 0);                           // kept from purging
  Put32(h, 0);                           // high-water mark
  Put32(h, id);                          // next unique id
  PutSlot(h, "test", 80);
  Put32(h, first);
  Put32(h, last);
  Put32(h, first_free);
  Put32(h, last_free);
  // Where the next frame would start; with no messages this is 256.
  Put32(h, static_cast<uint32_t>(d.size()));
  Put32(h, 0);  // most to keep
  Put16(h, 0);  // days to keep
  Put16(h, 28);
  // Fills the header to exactly 256 bytes, so the replacement below shifts no frame.
  h.append(124, '\0');
  d.replace(0, h.size(), h);
  return files;
}

}  // namespace msgwrite
