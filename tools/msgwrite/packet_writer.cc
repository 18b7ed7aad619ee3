/*
 * Lays out packets as byte strings: one header, the packed messages, then an ending zero word. The
 * three header kinds share their middle part, from the type word to the zones, and differ before
 * and after it. Each branch has to fill its part exactly, so that every kind comes to 58 bytes.
 */
#include "msgwrite/packet_writer.h"

#include "msgwrite/bytes.h"

namespace msgwrite {

namespace {

void PutZeroEnded(std::string& out, const std::string& text) {
  out.append(text);
  out.push_back('\0');
}

}  // namespace

std::string WritePacketHeader(const PacketHeader& h) {
  std::string out;
  const bool two_two = h.kind == PacketKind::k22;
  Put16(out, h.orig.node);
  Put16(out, h.dest.node);
  if (two_two) {
    // Points, then eight bytes kept free, then the subversion.
    Put16(out, h.orig.point);
    Put16(out, h.dest.point);
    // Points, these zeros and the subversion take 14 bytes, the same as the date and baud words in
    // the other branch, so the type word is at byte 18 either way.
    out.append(8, '\0');
    Put16(out, 2);
  } else {
    for (uint16_t word : {h.year, h.month, h.day, h.hour, h.minute, h.second}) {
      Put16(out, word);
    }
    Put16(out, 0);  // baud
  }
  Put16(out, 2);  // the packet's type
  // All three conditions are needed; otherwise the real net stays in its usual place and the
  // auxiliary net is 0.
  const bool point_net =
      h.kind == PacketKind::k2Plus && h.aux_net && h.orig.point != 0;
  Put16(out, point_net ? 0xFFFF : h.orig.net);
  Put16(out, h.dest.net);
  out.push_back(static_cast<char>(h.product));
  out.push_back(0);  // the product's revision
  PutSlot(out, h.password, 8);
  Put16(out, h.orig.zone);
  Put16(out, h.dest.zone);
  if (two_two) {
    PutSlot(out, h.orig_domain, 8);
    PutSlot(out, h.dest_domain, 8);
    Put32(out, 0);
    return out;
  }
  if (h.kind == PacketKind::k2) {
    out.append(kPacketHeaderSize - out.size(), '\0');
    return out;
  }
  const uint16_t capability = 0x0001;
  Put16(out, point_net ? h.orig.net : 0);  // the auxiliary net
  // The same word with its bytes swapped: 0x0001 becomes 0x0100, stored as 00 01, while the plain
  // copy below is stored as 01 00.
  Put16(out, static_cast<uint16_t>((capability >> 8) | (capability << 8)));
  out.push_back(0);  // the product code's high byte
  out.push_back(0);  // the revision's minor number
  Put16(out, capability);
  Put16(out, h.orig.zone);
  Put16(out, h.dest.zone);
  Put16(out, h.orig.point);
  Put16(out, h.dest.point);
  Put32(out, 0);  // the product's own data
  return out;
}

std::string WritePackedMessage(const PackedMessage& m) {
  std::string out;
  Put16(out, 2);
  for (uint16_t word : {m.orig_node, m.dest_node, m.orig_net, m.dest_net,
                        m.attribute, m.cost}) {
    Put16(out, word);
  }
  // Cutting to 19 characters leaves the slot's last byte zero even for a longer date.
  PutSlot(out, m.date.substr(0, 19), 20);
  PutZeroEnded(out, m.to);
  PutZeroEnded(out, m.from);
  PutZeroEnded(out, m.subject);
  PutZeroEnded(out, m.text);
  return out;
}

std::string WritePacket(const PacketHeader& header,
                        const std::vector<PackedMessage>& messages) {
  std::string out = WritePacketHeader(header);
  for (const PackedMessage& m : messages) out += WritePackedMessage(m);
  // Stands where the next message's type word, 2, would be; a packet with no messages is 60 bytes.
  Put16(out, 0);
  return out;
}

}  // namespace msgwrite
