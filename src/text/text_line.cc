/*
 * Tells message lines apart by their leading bytes. KindOfLine names the kind from a line's kept
 * head, while JudgeForIdentity may be asked earlier, with only part of it; both match against
 * kLeftOut.
 */
#include "text/text_line.h"

namespace msgscan {

namespace {

struct Start {
  std::string_view bytes;
  LineKind kind;
};

// The lines left out of the identity, by their first bytes.
constexpr Start kLeftOut[] = {
    {"SEEN-BY:", LineKind::kSeenBy},
    {"\x01PATH:", LineKind::kPath},
    {"\x01Via", LineKind::kVia},
};
// With as many bytes as the longest entry, a head either matches or cannot, so no verdict stays
// open. KindOfLine also needs SEEN-BY at index 0.
static_assert(kLeftOut[0].bytes.size() == kIdentityJudged);

}  // namespace

LineKind KindOfLine(std::string_view head, bool first) {
  // Most lines are told by their first byte.
  switch (head.empty() ? '\0' : head[0]) {
    case 'S':
      if (head.starts_with(kLeftOut[0].bytes)) return LineKind::kSeenBy;
      break;
    case kKludgeMark:
      for (const Start& start : kLeftOut) {
        if (head.starts_with(start.bytes)) return start.kind;
      }
      return LineKind::kKludge;
    case 'A':
      if (first && head.starts_with("AREA:")) return LineKind::kArea;
      break;
    case ' ':
      if (head.starts_with(" * Origin:")) return LineKind::kOrigin;
      break;
    case '-':
      // "----" is plain text.
      if (head == "---" || head.starts_with("--- ")) {
        return LineKind::kTearline;
      }
      break;
  }
  return LineKind::kText;
}

IdentityVerdict JudgeForIdentity(std::string_view head) {
  if (head[0] != 'S' && head[0] != kKludgeMark) return IdentityVerdict::kKeep;
  bool undecided = false;
  for (const Start& start : kLeftOut) {
    if (head.starts_with(start.bytes)) return IdentityVerdict::kLeaveOut;
    // "SEE" may still become "SEEN-BY:", but "SET" is kept at once.
    if (start.bytes.starts_with(head)) undecided = true;
  }
  return undecided ? IdentityVerdict::kUndecided : IdentityVerdict::kKeep;
}

}  // namespace msgscan
