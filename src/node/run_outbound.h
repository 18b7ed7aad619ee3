#ifndef MSGSCAN_NODE_RUN_OUTBOUND_H_
#define MSGSCAN_NODE_RUN_OUTBOUND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "node/inbound.h"
#include "node/outbound.h"
#include "platform/platform.h"

namespace msgscan {

// What --outbound and --inbound ask.
struct OutboundRequest {
  // The outbound; none for the config's Outbound.
  std::optional<std::string> dir = {};
  bool outbound = true;
  // --inbound: the inbound too, `inbound_dir` or the config's Inbound,
  // ProtInbound and LocalInbound.
  bool inbound = false;
  std::optional<std::string> inbound_dir = {};
  // The config (--areas=CONFIG), else FIDOCONFIG's or the usual places'.
  std::optional<std::string> config = {};
  // Only the links whose oldest mail has waited longer (--older).
  std::optional<int64_t> older = {};
  bool quiet = false;  // nothing at all when no link is shown
  bool json = false;   // one JSON object a link
  // --messages: under the listing, the messages of each packet and bundle
  // (the outbound's netmail and its own bundles, the inbound's packets and
  // bundles), or a JSON line each.
  bool messages = false;
};

// The lines of the links of `view` that `request` keeps, as of `now`
// (seconds), for the outbound at `dir` of zone `main_zone`: a table, each
// link's notes under it, and a summary; or JSON lines. Empty for a quiet
// request that keeps no link.
std::string OutboundText(const OutboundView& view, const std::string& dir,
                         int main_zone, const OutboundRequest& request,
                         int64_t now);

// The lines of the inbound files of `found` that `request` keeps, as of
// `now`, for the inbound `dir`: a table and a summary, or JSON lines; empty
// for a quiet request that keeps none.
std::string InboundText(const std::vector<InboundFile>& found,
                        const std::string& dir, const OutboundRequest& request,
                        int64_t now);

// Shows the outbound and the inbound as `request` asks; the status: 0, 2
// for one that cannot be found, 65 when a file could not be read (it is
// said on standard error), else the failure's code. Nothing in either is
// created, changed, locked or removed.
int RunOutbound(Platform& platform, const OutboundRequest& request);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_RUN_OUTBOUND_H_
