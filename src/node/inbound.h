#ifndef MSGSCAN_NODE_INBOUND_H_
#define MSGSCAN_NODE_INBOUND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bundle.h"
#include "platform/files.h"
#include "text/address.h"
#include "text/civil_time.h"

namespace msgscan {

// A file of an inbound that a tosser has not taken yet: a packet, one it
// set aside under another name (crashmail's .bad), or an ArcMail bundle.
struct InboundFile {
  enum class Kind { kPacket, kBundle };
  Kind kind = Kind::kPacket;
  std::string file;  // its path
  bool set_aside = false;
  int64_t bytes = 0;
  int64_t modified = 0;
  // A packet's: its type, sender and addressee, when it was made, its
  // sound messages, and those damaged (the last said in `why`).
  std::string_view type;
  std::optional<Address> orig, dest;
  std::optional<CivilTime> made;
  int messages = 0;
  int damaged = 0;
  // A bundle's entries, each with the packet it holds (a packet's facts
  // and messages above are its first packet's and all of theirs).
  std::vector<BundleEntry> entries;
  // Why it could not be read, or what is wrong with it; empty when it reads.
  std::string why;
  // A bundle of a format not read here (ARC, ARJ): listed with `why`, and
  // no failure.
  bool foreign = false;
};

// Whether `name` is an ArcMail bundle's: eight hex digits, then a day's
// ending (.su0 .. .sa9, .mo?, .tu?, ...), in any case.
bool IsBundleName(std::string_view name);

// What is wrong with a bundle that was read: why it could not be read,
// else its first entry's reason (its inflating's, or its packet's) as
// "entry NAME WHY"; empty when all of it reads.
std::string BundleReason(const BundleFacts& facts);

// The files of the inbound folder `dir` (under `files`) not tossed yet, in
// name order: packets (*.pkt) read for their header and messages, packets
// set aside (*.bad that hold a packet's header), and bundles, read in place
// for the packets in them (ReadBundle). Nothing is created, changed, locked or
// removed; a file that vanishes while read is passed over.
std::vector<InboundFile> ReadInbound(FileSystem& files, const std::string& dir);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_INBOUND_H_
