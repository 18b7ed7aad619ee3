#ifndef MSGSCAN_BASE_BUNDLE_H_
#define MSGSCAN_BASE_BUNDLE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/packet.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace msgscan {

// What one entry of a bundle may inflate to at the most; the rest of a
// larger one is not read, and that is said.
inline constexpr int64_t kMostInflated = int64_t{64} << 20;

// One entry of a bundle: its name as the archive gives it (never used as a
// path), the bytes it inflated to, and the packet it holds.
struct BundleEntry {
  std::string name;
  int64_t bytes = 0;
  PacketSummary packet;
  // Why it could not be read whole; empty when it was.
  std::string why;
};

// What a bundle holds, read in place and streamed: its entries; or why it
// could not be read (a format libarchive does not read, such as ARC or
// ARJ, or one that is no archive), which is no failure of the run.
struct BundleFacts {
  std::vector<BundleEntry> entries;
  std::string why;
};

// Reads the bundle `name` of `folder` through libarchive (ZIP above all,
// and whatever else it reads), entry by entry, each inflated at most
// kMostInflated bytes and counted as a packet as it comes: nothing of it is
// written anywhere, and what it holds is never held whole.
// With `each`, each sound message of each packet is read as it inflates
// (see PacketCounter), and `each` is called with its entry's name. With
// `threads`, the bundle is inflated on a thread of its own, a few blocks
// ahead (read directly when none starts).
using EachBundleMessage =
    std::function<void(const std::string& entry, Message& message,
                       const KludgeReader&, const PacketFacts&)>;
BundleFacts ReadBundle(FileSystem& folder, const std::string& name,
                       const EachBundleMessage& each = nullptr,
                       ThreadStarter* threads = nullptr);

}  // namespace msgscan

#endif  // MSGSCAN_BASE_BUNDLE_H_
