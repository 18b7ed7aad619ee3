#ifndef MSGSCAN_TEXT_BASE_KIND_H_
#define MSGSCAN_TEXT_BASE_KIND_H_

#include <optional>
#include <string_view>

namespace msgscan {

// The kinds of message base an area may have: a folder of stored messages,
// a JAM base or a Squish base; or a packet of mail in flight, read as one.
enum class BaseKind { kMsg, kJam, kSquish, kPacket };

// "msg", "jam", "squish" or "pkt": the config's word for it (no config
// names a packet), and the JSON lines'.
std::string_view BaseKindName(BaseKind kind);
// The kind a config names (any case); none for a kind not read here.
std::optional<BaseKind> BaseKindNamed(std::string_view name);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_BASE_KIND_H_
