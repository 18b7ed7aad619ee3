// A text is looked at line by line only where a line could be one that is
// left out: memchr finds each line end, and only a line that starts with
// 'S', 0x01 or a line feed is looked at more closely. The rest goes to the
// hash in as few pieces as the text arrived in.
#include "seen/identity.h"

#include <xxhash.h>

#include <cstring>
#include <new>
#include <string_view>

namespace msgscan {

namespace {

constexpr char kLineEnd = 0x0D;
constexpr char kLineFeed = 0x0A;

// The starts of the lines that tossers and scanners add or rewrite after a
// message is stored.
constexpr std::string_view kLeftOut[] = {"SEEN-BY:", "\x01PATH:", "\x01Via"};

// Whether a line may start with `c` and be left out.
bool MayBeLeftOut(char c) { return c == 'S' || c == 0x01 || c == kLineFeed; }

enum class Verdict { kUndecided, kKeep, kLeaveOut };

// What the first bytes `head` of a line say of it.
Verdict Judge(std::string_view head) {
  bool undecided = false;
  for (std::string_view start : kLeftOut) {
    if (head.starts_with(start)) return Verdict::kLeaveOut;
    if (start.starts_with(head)) undecided = true;
  }
  return undecided ? Verdict::kUndecided : Verdict::kKeep;
}

XXH3_state_t* State(void* state) { return static_cast<XXH3_state_t*>(state); }

}  // namespace

IdentityHasher::IdentityHasher() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
}

IdentityHasher::~IdentityHasher() { XXH3_freeState(State(state_)); }

void IdentityHasher::Begin() {
  XXH3_128bits_reset(State(state_));
  line_start_ = true;
  skipping_ = false;
  line_feeds_ = 0;
  head_size_ = 0;
}

void IdentityHasher::Add(const char* bytes, size_t n) {
  XXH3_128bits_update(State(state_), bytes, n);
}

void IdentityHasher::AddField(std::string_view field) {
  // A field holds no zero byte, so a zero ends each one unmistakably.
  Add(field.data(), field.size());
  Add("", 1);
}

void IdentityHasher::AddNumbers(std::string_view numbers) {
  // The destination and origin node, then the nets, zones and points.
  constexpr size_t kNodesAt = 2, kNodesEnd = 6;
  constexpr size_t kNetsAt = 8, kPointsEnd = 20;
  auto part = [&](size_t from, size_t to) {
    if (numbers.size() > from) {
      std::string_view bytes = numbers.substr(from, to - from);
      Add(bytes.data(), bytes.size());
    }
  };
  part(kNodesAt, kNodesEnd);
  part(kNetsAt, kPointsEnd);
  const char size = static_cast<char>(numbers.size());
  Add(&size, 1);
}

void IdentityHasher::KeepHead() {
  for (; line_feeds_ > 0; --line_feeds_) Add(&kLineFeed, 1);
  Add(head_, head_size_);
  line_start_ = head_size_ > 0 && head_[head_size_ - 1] == kLineEnd;
  head_size_ = 0;
}

const char* IdentityHasher::JudgeLine(const char* at, const char* end) {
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
        KeepHead();
        return at;
      case Verdict::kLeaveOut:
        line_feeds_ = 0;
        head_size_ = 0;
        line_start_ = false;
        skipping_ = true;
        return at;
    }
  }
  return at;
}

void IdentityHasher::Feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    if (skipping_) {
      const void* line_end = std::memchr(at, kLineEnd, end - at);
      if (!line_end) return;
      at = static_cast<const char*>(line_end) + 1;
      skipping_ = false;
      line_start_ = true;
      continue;
    }
    if (line_start_) {
      if (head_size_ > 0 || line_feeds_ > 0 || MayBeLeftOut(*at)) {
        at = JudgeLine(at, end);
        continue;
      }
      line_start_ = false;
    }
    // Whole lines that count, up to the start of one that may not.
    const char* const from = at;
    while (true) {
      const void* line_end = std::memchr(at, kLineEnd, end - at);
      if (!line_end) {
        Add(from, end - from);
        return;
      }
      at = static_cast<const char*>(line_end) + 1;
      if (at == end || MayBeLeftOut(*at)) {
        Add(from, at - from);
        line_start_ = true;
        break;
      }
    }
  }
}

Identity IdentityHasher::End() {
  // A text that ends in the first bytes of a line keeps them.
  if (!skipping_ && (head_size_ > 0 || line_feeds_ > 0)) KeepHead();
  const XXH128_hash_t hash = XXH3_128bits_digest(State(state_));
  return Identity{hash.high64, hash.low64};
}

}  // namespace msgscan
