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
}

void IdentityHasher::AddText(std::string_view bytes) {
  XXH3_64bits_update(State(state_), bytes.data(), bytes.size());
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

Identity IdentityHasher::End() {
  if (!header_done_) AddNumbers({});
  return Identity{header_hash_, XXH3_64bits_digest(State(state_))};
}

}  // namespace msgscan
