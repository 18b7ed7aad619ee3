#ifndef MSGSCAN_TEXT_TEXT_LINE_H_
#define MSGSCAN_TEXT_TEXT_LINE_H_

#include <cstddef>
#include <string_view>

namespace msgscan {

// A message text is lines that end at 0x0D; line feeds (0x0A) at a line's
// start belong to no line's words. What a line is, its first bytes tell.
inline constexpr char kTextLineEnd = 0x0D;
inline constexpr char kTextLineFeed = 0x0A;
inline constexpr char kKludgeMark = 0x01;

// Bytes of a line's start that are kept to tell what it is and to read it
// (a kludge's 0x01 and 80 bytes after it); the rest is only passed over.
inline constexpr size_t kLineHeadKeep = 81;

enum class LineKind {
  kText,      // what the writer wrote
  kKludge,    // 0x01 and a kludge, but PATH and Via
  kPath,      // 0x01 "PATH:", added by every tosser on the way
  kVia,       // 0x01 "Via", added by every system on the way
  kSeenBy,    // "SEEN-BY:", rewritten by every tosser
  kArea,      // "AREA:" as the text's first line: the echo it is for
  kOrigin,    // " * Origin:", where it comes from
  kTearline,  // "---" alone or followed by a blank: the software
};

// What the line whose first bytes are `head` is; `first` when no line of
// the text with words (no kludge) came before it.
LineKind KindOfLine(std::string_view head, bool first);

// Whether a line is left out of a message's identity: the lines that
// tossers and scanners add or rewrite after a message is stored.
constexpr bool LeftOutOfIdentity(LineKind kind) {
  return kind == LineKind::kPath || kind == LineKind::kVia ||
         kind == LineKind::kSeenBy;
}
// Of the first bytes `head` of a line (at least one): whether they tell
// that it is left out of the identity, that it is not, or not yet.
enum class IdentityVerdict { kUndecided, kKeep, kLeaveOut };
IdentityVerdict JudgeForIdentity(std::string_view head);
// The first bytes that always tell.
inline constexpr size_t kIdentityJudged = 8;

// Whether the lines of `kind` are the ones the statistics count as written.
constexpr bool CountsAsWritten(LineKind kind) {
  return kind == LineKind::kText;
}

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_TEXT_LINE_H_
