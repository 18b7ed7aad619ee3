// Identities are hashes, so they spread evenly: each known one is kept at
// the slot its top bits point to (out of a quarter more slots than there
// are identities), or just after the identity before it. The slots stay in
// ascending order, and an identity is found with one look at memory, most
// often, where a sorted array and a table of where to look take two.
#include "seen/seen_set.h"

#include <algorithm>

namespace msgscan {

SeenSet::SeenSet(size_t known) : homes_(known + known / 4 + 1) {
  // A few identities may spill past the last home slot.
  slots_.reserve(homes_ + homes_ / 64 + 16);
  slots_.resize(homes_);
}

void SeenSet::AddKnown(const Identity& identity, uint32_t count) {
  const size_t at = std::max(Home(identity), next_free_);
  if (at >= slots_.size()) slots_.resize(at + 1);
  slots_[at] = SeenEntry{identity, count, 0};
  next_free_ = at + 1;
}

SeenEntry* SeenSet::Find(const Identity& identity) {
  if (slots_.empty()) return nullptr;
  // From its home slot on, the slots up to an identity's own are all
  // taken, by smaller identities.
  for (size_t at = Home(identity); at < slots_.size(); ++at) {
    SeenEntry& slot = slots_[at];
    if (slot.count == 0 || identity < slot.identity) return nullptr;
    if (slot.identity == identity) return &slot;
  }
  return nullptr;
}

bool SeenSet::Meet(const Identity& identity) {
  if (SeenEntry* entry = Find(identity)) {
    if (tracking_) journal_.push_back(entry);
    return ++entry->met > entry->count;
  }
  unknown_.push_back(identity);
  return true;
}

void SeenSet::ForgetUndelivered() {
  for (SeenEntry* entry : journal_) --entry->met;
  journal_.clear();
  unknown_.resize(unknown_delivered_);
}

void SeenSet::ForEachNext(
    bool whole, const std::function<void(const Identity&, uint32_t)>& take) {
  std::sort(unknown_.begin(), unknown_.end());
  auto known = slots_.begin();
  auto unknown = unknown_.begin();
  while (true) {
    while (known != slots_.end() && known->count == 0) ++known;
    if (known == slots_.end() && unknown == unknown_.end()) break;
    if (unknown == unknown_.end() ||
        (known != slots_.end() && known->identity < *unknown)) {
      const uint32_t count =
          whole ? known->met : std::max(known->met, known->count);
      if (count > 0) take(known->identity, count);
      ++known;
      continue;
    }
    // An identity the last run did not know is in no known slot.
    auto same = std::upper_bound(unknown, unknown_.end(), *unknown);
    take(*unknown, static_cast<uint32_t>(same - unknown));
    unknown = same;
  }
}

}  // namespace msgscan
