/*
 * Lists the packets and bundles waiting in an inbound folder and reads each for its header facts
 * and message counts. ReadInbound picks files by name, drops those that are not regular files, and
 * hands the rest to ReadPacket or ReadBundleInto. These catch a RunError and put its reason in the
 * file's `why`, so one bad file does not end the listing. A failure to open or list the folder
 * itself does reach the caller.
 */
#include "node/inbound.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/packet.h"
#include "platform/directory.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// Reads the packet `name` of `folder` into `file`: its header and its
// messages, counted.
void ReadPacket(FileSystem& folder, const std::string& name,
                InboundFile& file) {
  try {
    PacketFacts facts;
    std::unique_ptr<MessageBase> packet = OpenPacket(folder, name, &facts);
    // Copied before the messages are read, so an error further on still leaves the header's facts
    // and the counts so far.
    file.type = PacketTypeName(facts.type);
    file.orig = facts.orig;
    file.dest = facts.dest;
    file.made = facts.made;
    Message m;
    while (packet->Next(m)) {
      if (m.damage.why) {
        ++file.damaged;
        file.why = PacketDamage(m);
      } else {
        ++file.messages;
      }
      packet->ReadText(nullptr);
    }
    packet->Close();
  } catch (const RunError& error) {
    // Replaces the reason of an earlier damaged message; `about` may be null.
    file.why = error.about ? error.about : "cannot be read";
  }
}

// Reads the bundle `name` of `folder` into `file`: its entries, and the
// facts of its first packet and the messages of all.
void ReadBundleInto(FileSystem& folder, const std::string& name,
                    InboundFile& file) {
  BundleFacts facts;
  try {
    facts = ReadBundle(folder, name);
  } catch (const RunError& error) {
    file.why = error.about ? error.about : "cannot be read";
    return;
  }
  // Must come before the entries are moved out of `facts` below.
  file.why = BundleReason(facts);
  file.foreign = facts.entries.empty() && !facts.why.empty();
  for (const BundleEntry& entry : facts.entries) {
    const PacketSummary& p = entry.packet;
    // Only the first packet with a sender fills the header fields, but the counts add up over all
    // entries: packets of 3 and 5 messages give 8.
    if (p.packet && !file.orig) {
      file.type = PacketTypeName(p.facts.type);
      file.orig = p.facts.orig;
      file.dest = p.facts.dest;
      file.made = p.facts.made;
    }
    file.messages += p.messages;
    file.damaged += p.damaged;
  }
  file.entries = std::move(facts.entries);
}

}  // namespace

std::string BundleReason(const BundleFacts& facts) {
  if (!facts.why.empty()) return facts.why;
  for (const BundleEntry& entry : facts.entries) {
    const std::string& why = !entry.why.empty() ? entry.why : entry.packet.why;
    if (!why.empty()) return "entry " + Printable(entry.name) + " " + why;
  }
  return "";
}

// For example, 0001FFFE.MO3 is a bundle's name and 0001FFFE.OUT is not, as "ou" is no day. The
// length is tested first, which keeps every index below in range.
bool IsBundleName(std::string_view name) {
  if (name.size() != 12 || name[8] != '.') return false;
  for (char c : name.substr(0, 8)) {
    const char lower = AsciiLower(c);
    if (!IsAsciiDigit(lower) && (lower < 'a' || lower > 'f')) return false;
  }
  static constexpr std::string_view kDays[] = {"su", "mo", "tu", "we",
                                               "th", "fr", "sa"};
  const std::string_view day = name.substr(9, 2);
  const char last = AsciiLower(name[11]);
  return std::any_of(
             std::begin(kDays), std::end(kDays),
             [&](std::string_view d) { return EqualsIgnoringCase(day, d); }) &&
         (IsAsciiDigit(last) || (last >= 'a' && last <= 'z'));
}

std::vector<InboundFile> ReadInbound(FileSystem& files,
                                     const std::string& dir) {
  std::unique_ptr<FileSystem> folder = files.OpenFolder(dir);
  std::vector<std::string> names;
  {
    // The block closes the listing before any file is opened; the names are copied, as they must
    // outlive it.
    std::unique_ptr<Directory> listing = folder->OpenDirectory();
    std::string_view name;
    EntryType type;
    while (listing->Next(name, type)) names.emplace_back(name);
  }
  // Byte order, so capitals sort before small letters.
  std::sort(names.begin(), names.end());
  std::vector<InboundFile> found;
  for (const std::string& name : names) {
    const bool packet = EndsWithIgnoringCase(name, ".pkt");
    const bool bad = EndsWithIgnoringCase(name, ".bad");
    const bool bundle = IsBundleName(name);
    if (!packet && !bad && !bundle) continue;
    std::optional<FileFacts> facts;
    try {
      facts = folder->FactsOf(name);
    } catch (const RunError&) {
      continue;  // gone, or no longer ours to look at
    }
    // A folder or device with a fitting name is passed over unopened.
    if (!facts || facts->type != FileFacts::Type::kRegular) continue;
    InboundFile file;
    file.file = dir;
    file.file.append("/").append(name);
    file.bytes = facts->size;
    file.modified = facts->modified;
    file.set_aside = bad;
    if (bundle) {
      file.kind = InboundFile::Kind::kBundle;
      ReadBundleInto(*folder, name, file);
    } else {
      ReadPacket(*folder, name, file);
    }
    // Added even when reading failed; `why` then says so.
    found.push_back(std::move(file));
  }
  return found;
}

}  // namespace msgscan
