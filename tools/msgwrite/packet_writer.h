#ifndef MSGWRITE_PACKET_WRITER_H_
#define MSGWRITE_PACKET_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace msgwrite {

// The kinds of packet header: FTS-0001's type 2, FSC-0039/FSC-0048's 2+
// (with its capability word, zones and points), FSC-0045's 2.2 (with its
// points and domains, and no date).
enum class PacketKind { k2, k2Plus, k22 };

inline constexpr size_t kPacketHeaderSize = 58;
inline constexpr size_t kPackedHeaderSize = 14;

struct PacketAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
};

struct PacketHeader {
  PacketKind kind = PacketKind::k2Plus;
  PacketAddress orig, dest;
  // The date the packet was made (month 0 to 11, as stored).
  uint16_t year = 2026, month = 11, day = 22, hour = 10, minute = 0, second = 0;
  std::string password;                  // at most 8 bytes
  std::string orig_domain, dest_domain;  // 2.2 only, at most 8 bytes
  uint8_t product = 0xFE;
  // With a point's net as 0xFFFF and its real net in the auxiliary net
  // (FSC-0048's way), for a 2+ packet from a point.
  bool aux_net = false;
};

// One packed message: its header words, its date text (19 characters and a
// zero in 20 bytes) and three strings, each ended by a zero, and its text.
struct PackedMessage {
  uint16_t orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0;
  uint16_t attribute = 0, cost = 0;
  std::string date = "22 Dec 26  10:00:00";
  std::string to, from, subject;
  std::string text;
};

// The 58 bytes of `header`.
std::string WritePacketHeader(const PacketHeader& header);
// The bytes of one packed message, from its message type word to the zero
// after its text.
std::string WritePackedMessage(const PackedMessage& message);
// A whole packet: its header, its messages, and the two zero bytes that end
// it.
std::string WritePacket(const PacketHeader& header,
                        const std::vector<PackedMessage>& messages);

}  // namespace msgwrite

#endif  // MSGWRITE_PACKET_WRITER_H_
