// A line that is left out starts with 'S' or 0x01, so the text is searched
// for those two bytes (memchr finds them, and both are rare), and only where
// one starts a line (after a CR, and any line feeds after it) is it looked
// at more closely. Everything between goes to the hash in one piece. What a
// piece ends in that may yet turn out to start such a line (line feeds
// after a CR, the first bytes of "SEEN-BY:") is held until the next piece
// tells, so the identity does not depend on where the pieces break.
#include "seen/identity.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The same hashes, with the widest vector unit the processor has.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "text/layout.h"

namespace msgscan {

namespace {

constexpr char kLineEnd = 0x0D;
constexpr char kLineFeed = 0x0A;

// The starts of the lines that tossers and scanners add or rewrite after a
// message is stored.
constexpr std::string_view kLeftOut[] = {"SEEN-BY:", "\x01PATH:", "\x01Via"};

enum class Verdict { kUndecided, kKeep, kLeaveOut };

// What the first bytes `head` of a line (at least one) say of it.
Verdict Judge(std::string_view head) {
  bool undecided = false;
  for (std::string_view start : kLeftOut) {
    if (head.starts_with(start)) return Verdict::kLeaveOut;
    if (start.starts_with(head)) undecided = true;
  }
  return undecided ? Verdict::kUndecided : Verdict::kKeep;
}

// The first of `byte` in [at, end), or `end`.
const char* Find(const char* at, const char* end, char byte) {
  const void* found = std::memchr(at, byte, end - at);
  return found ? static_cast<const char*>(found) : end;
}

XXH3_state_t* State(void* state) { return static_cast<XXH3_state_t*>(state); }

}  // namespace

IdentityHasher::IdentityHasher() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  header_.reserve(256);
}

IdentityHasher::~IdentityHasher() { XXH3_freeState(State(state_)); }

void IdentityHasher::Begin() {
  XXH3_64bits_reset(State(state_));
  header_.clear();
  header_done_ = false;
  line_start_ = true;
  skipping_ = false;
  line_feeds_ = 0;
  head_size_ = 0;
}

void IdentityHasher::Add(const char* bytes, size_t n) {
  XXH3_64bits_update(State(state_), bytes, n);
}

void IdentityHasher::AddField(std::string_view field) {
  // A field holds no zero byte, so a zero ends each one unmistakably.
  header_.append(field);
  header_.push_back('\0');
}

void IdentityHasher::AddNumbers(std::string_view numbers) {
  // The destination and origin node, then the nets, zones and points.
  constexpr size_t kNodesAt = NumberOffset(kDestNode);
  constexpr size_t kNodesEnd = NumberOffset(kOrigNode) + 2;
  constexpr size_t kNetsAt = NumberOffset(kOrigNet);
  constexpr size_t kPointsEnd = NumberOffset(kOrigPoint) + 2;
  static_assert(kNodesEnd == NumberOffset(kCost) &&
                kPointsEnd == NumberOffset(kReplyTo));
  auto part = [&](size_t from, size_t to) {
    if (numbers.size() > from) header_.append(numbers.substr(from, to - from));
  };
  part(kNodesAt, kNodesEnd);
  part(kNetsAt, kPointsEnd);
  header_.push_back(static_cast<char>(numbers.size()));
  header_hash_ = XXH3_64bits(header_.data(), header_.size());
  header_done_ = true;
}

void IdentityHasher::KeepHeld() {
  static constexpr char kFeeds[64] = {
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed, kLineFeed,
      kLineFeed, kLineFeed, kLineFeed, kLineFeed};
  while (line_feeds_ > 0) {
    const size_t n = std::min(line_feeds_, sizeof kFeeds);
    Add(kFeeds, n);
    line_feeds_ -= n;
  }
  Add(head_, head_size_);
  line_start_ = head_size_ > 0 ? head_[head_size_ - 1] == kLineEnd : true;
  head_size_ = 0;
}

const char* IdentityHasher::JudgeHeld(const char* at, const char* end) {
  while (at < end) {
    const char c = *at++;
    if (head_size_ == 0 && c == kLineFeed) {
      ++line_feeds_;
      continue;
    }
    head_[head_size_++] = c;
    switch (Judge(std::string_view(head_, head_size_))) {
      case Verdict::kUndecided:
        continue;
      case Verdict::kKeep:
        KeepHeld();
        return at;
      case Verdict::kLeaveOut:
        line_feeds_ = 0;
        head_size_ = 0;
        skipping_ = true;
        return at;
    }
  }
  return at;
}

// The hot loop of a --new run over every text byte, kept in one piece.
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
void IdentityHasher::Feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  // What the last piece left undecided, or a line being left out.
  while (at < end && (skipping_ || holding())) {
    if (skipping_) {
      at = Find(at, end, kLineEnd);
      if (at == end) return;
      ++at;
      skipping_ = false;
      line_start_ = true;
    } else {
      at = JudgeHeld(at, end);
    }
  }
  if (at == end) return;

  const char* span = at;  // the bytes from here on count, so far
  bool span_starts = line_start_;
  // The next of each byte that may start a line that is left out.
  const char* next_s = Find(at, end, 'S');
  const char* next_mark = Find(at, end, 0x01);
  while (true) {
    const char* const candidate = std::min(next_s, next_mark);
    if (candidate == end) break;
    auto pass = [&] {
      if (candidate == next_s) next_s = Find(candidate + 1, end, 'S');
      if (candidate == next_mark) next_mark = Find(candidate + 1, end, 0x01);
    };
    // A line starts after a CR and the line feeds that follow it.
    const char* line = candidate;
    while (line > span && line[-1] == kLineFeed) --line;
    if (!(line == span ? span_starts : line[-1] == kLineEnd)) {
      pass();
      continue;
    }
    const size_t seen = std::min<size_t>(end - candidate, kHeadSize);
    const Verdict verdict = Judge(std::string_view(candidate, seen));
    if (verdict == Verdict::kKeep) {
      pass();
      continue;
    }
    Add(span, line - span);
    if (verdict == Verdict::kUndecided) {
      // The piece ends in the first bytes of the line.
      line_feeds_ = candidate - line;
      std::memcpy(head_, candidate, seen);
      head_size_ = seen;
      return;
    }
    const char* const line_end = Find(candidate, end, kLineEnd);
    if (line_end == end) {
      skipping_ = true;
      return;
    }
    span = line_end + 1;
    span_starts = true;
    if (next_s < span) next_s = Find(span, end, 'S');
    if (next_mark < span) next_mark = Find(span, end, 0x01);
  }
  // Line feeds that end the piece at a line start may belong to a line that
  // is left out.
  const char* feeds = end;
  while (feeds > span && feeds[-1] == kLineFeed) --feeds;
  if (feeds < end && (feeds == span ? span_starts : feeds[-1] == kLineEnd)) {
    Add(span, feeds - span);
    line_feeds_ = end - feeds;
    return;
  }
  Add(span, end - span);
  line_start_ = end > span ? end[-1] == kLineEnd : span_starts;
}

Identity IdentityHasher::End() {
  // A text that ends in the first bytes of a line keeps them.
  if (!skipping_ && holding()) KeepHeld();
  if (!header_done_) AddNumbers({});
  return Identity{header_hash_, XXH3_64bits_digest(State(state_))};
}

}  // namespace msgscan
