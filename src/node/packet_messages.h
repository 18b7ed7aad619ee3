#ifndef MSGSCAN_NODE_PACKET_MESSAGES_H_
#define MSGSCAN_NODE_PACKET_MESSAGES_H_

#include <string>

#include "platform/platform.h"
#include "screen/json_lines.h"
#include "screen/screen.h"

namespace msgscan {

// Shows the messages of the packet at `path` (in `folder`, for the JSON
// lines) under a title naming it: each message's report line, in its own
// character set, after a line naming the echo it is for ("netmail" for
// none) wherever that changes; or, with `json`, a JSON line a message
// naming the packet's file. A damaged message is left out; a packet that
// cannot be read shows nothing more. Returns what was wrong ("message 3 at
// byte 120 is cut short", "vanished while it was read"), the first of it;
// empty when it read whole.
std::string ShowPacketMessages(Platform& platform, Screen& screen,
                               JsonLines* json, const std::string& folder,
                               const std::string& path);
// The same for the bundle at `path`, read in place: its packets' messages,
// each entry named before its own (the JSON lines name it as `entry`). A
// bundle of a format not read here (ARC, ARJ) says so under its title, and
// that is nothing wrong.
std::string ShowBundleMessages(Platform& platform, Screen& screen,
                               JsonLines* json, const std::string& folder,
                               const std::string& path);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_PACKET_MESSAGES_H_
