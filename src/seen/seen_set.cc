// Identities are hashes, so their top bits spread evenly: a table of where
// each run of top bits begins in the sorted entries finds an identity with
// one or two comparisons, in less memory than a hash table.
#include "seen/seen_set.h"

#include <algorithm>
#include <bit>

namespace msgscan {

SeenSet::SeenSet(std::vector<SeenEntry> known) : known_(std::move(known)) {
  const int bits =
      std::max(1, static_cast<int>(std::bit_width(
                      known_.size() > 0 ? known_.size() - 1 : size_t{0})));
  shift_ = 64 - bits;
  const size_t count = size_t{1} << bits;
  buckets_.assign(count + 1, static_cast<uint32_t>(known_.size()));
  size_t at = 0;
  for (size_t b = 0; b < count; ++b) {
    while (at < known_.size() && (known_[at].identity.high >> shift_) < b) {
      ++at;
    }
    buckets_[b] = static_cast<uint32_t>(at);
  }
}

SeenEntry* SeenSet::Find(const Identity& identity) {
  const size_t b = identity.high >> shift_;
  auto first = known_.begin() + buckets_[b];
  auto last = known_.begin() + buckets_[b + 1];
  auto found = std::lower_bound(first, last, identity,
                                [](const SeenEntry& entry, const Identity& id) {
                                  return entry.identity < id;
                                });
  return found != last && found->identity == identity ? &*found : nullptr;
}

bool SeenSet::Meet(const Identity& identity) {
  if (SeenEntry* entry = Find(identity)) {
    return ++entry->met > entry->count;
  }
  unknown_.push_back(identity);
  return true;
}

void SeenSet::ForEachNext(
    bool whole, const std::function<void(const Identity&, uint32_t)>& take) {
  std::sort(unknown_.begin(), unknown_.end());
  auto known = known_.begin();
  auto unknown = unknown_.begin();
  while (known != known_.end() || unknown != unknown_.end()) {
    if (unknown == unknown_.end() ||
        (known != known_.end() && known->identity < *unknown)) {
      const uint32_t count =
          whole ? known->met : std::max(known->met, known->count);
      if (count > 0) take(known->identity, count);
      ++known;
      continue;
    }
    // An identity the last run did not know is in no known entry.
    auto same = std::upper_bound(unknown, unknown_.end(), *unknown);
    take(*unknown, static_cast<uint32_t>(same - unknown));
    unknown = same;
  }
}

}  // namespace msgscan
