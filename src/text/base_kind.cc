/*
 * Maps kinds of message base to their short names and back, with BaseKindName as the only list of
 * names.
 */
#include "text/base_kind.h"

#include "text/ascii.h"

namespace msgscan {

std::string_view BaseKindName(BaseKind kind) {
  switch (kind) {
    case BaseKind::kJam:
      return "jam";
    case BaseKind::kSquish:
      return "squish";
    case BaseKind::kPacket:
      return "pkt";
    case BaseKind::kMsg:
      break;
  }
  return "msg";
}

std::optional<BaseKind> BaseKindNamed(std::string_view name) {
  // kPacket is left out, so "pkt" gives no kind.
  for (BaseKind kind : {BaseKind::kMsg, BaseKind::kJam, BaseKind::kSquish}) {
    if (EqualsIgnoringCase(name, BaseKindName(kind))) return kind;
  }
  return std::nullopt;
}

}  // namespace msgscan
