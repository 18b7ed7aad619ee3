#ifndef MSGSCAN_NODE_OUTBOUND_H_
#define MSGSCAN_NODE_OUTBOUND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "text/address.h"

namespace msgscan {

// A flow file read whole at the most; one larger is that file's reason.
inline constexpr int64_t kMostFlowFile = 1 << 20;
// A flow file's line at the most.
inline constexpr size_t kLongestFlowLine = 4096;

// One thing that waits in a BinkleyTerm-style outbound for a link.
struct OutboundItem {
  enum class Kind { kNetmail, kFile, kRequest };
  Kind kind = Kind::kNetmail;
  // The file: its name in the outbound (a packet, a request), or as a flow
  // file names it.
  std::string file;
  // "normal", "crash", "hold", "direct" or "immediate".
  std::string_view flavour;
  // The flow file that names it, for a file; its line's prefix ('^' sent
  // then deleted, '#' sent then truncated, '~' already sent; 0 for none).
  std::string flow;
  char prefix = 0;
  int64_t bytes = 0;
  int64_t modified = 0;
  // The path --messages reads it by: set for a bundle or a packet that a
  // flow file names in one of the outbound's folders (the tosser's, packed
  // there); empty for a file that lies elsewhere, which is only looked at.
  std::string readable;
  // Why it does not wait after all, or is not what it should be: "gone",
  // "empty", "already sent", "a folder", "a device or a FIFO"; empty
  // when it waits.
  std::string_view state;
};

// A link of the outbound: its address and what waits for it.
struct OutboundLink {
  Address address;
  std::vector<OutboundItem> items;
  // Of what waits: netmail packets, files of its flow files, requests.
  int netmail = 0;
  int64_t netmail_bytes = 0;
  int files = 0;
  int64_t file_bytes = 0;
  int requests = 0;
  // When the oldest of them last changed; none when nothing waits.
  std::optional<int64_t> oldest;
  bool busy = false;  // a .bsy or .csy flag: a mailer is at it
  bool held = false;  // a .hld flag
};

// The outbound as read: its links, in address order, and the files that
// could not be read, each with its reason ("FILE: why").
struct OutboundView {
  std::vector<OutboundLink> links;
  std::vector<std::string> unreadable;
};

// Reads the outbound at `dir` (under `files`) for the main zone
// `main_zone`, and the other zones' beside it (DIR.ZZZ, the zone in hex),
// with the points' folders (NNNNnnnn.pnt) in each. Names are read as
// addresses, net and node in hex, in any case; what no name of the kind
// says is passed over. Nothing is created, changed, locked or removed:
// flow files are read, and the files they name only looked at.
// A bundle or a packet a flow file names in one of the outbound's folders
// read by then (the main zone's first) is marked `readable` for --messages.
OutboundView ReadOutbound(FileSystem& files, const std::string& dir,
                          int main_zone);

// The seconds a duration such as "36h", "2d", "90m" or "1d12h" says
// (s, m, h, d and w); none when it says none.
std::optional<int64_t> ParseDuration(std::string_view text);

// "2d 4h", "5h 12m", "40m", "30s": the age of `seconds`, in its two
// largest units.
std::string AgeText(int64_t seconds);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_OUTBOUND_H_
