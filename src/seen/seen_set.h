#ifndef MSGSCAN_SEEN_SEEN_SET_H_
#define MSGSCAN_SEEN_SEEN_SET_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "seen/identity.h"

namespace msgscan {

// An identity the last run left in the state, with how many messages had
// it then, and how many this run has met.
struct SeenEntry {
  Identity identity;
  uint32_t count = 0;
  uint32_t met = 0;
};

// Which messages are new: those the folder did not hold at the last run.
// Two true copies of one message are two messages, so each identity has a
// count, and a copy beyond the count is new.
class SeenSet {
 public:
  // `known` is in ascending order of identity, each once, with counts of
  // at least 1; empty for a folder never scanned so.
  explicit SeenSet(std::vector<SeenEntry> known = {});

  // Meets the next message: whether it is new.
  bool Meet(const Identity& identity);

  // Calls `take` with each identity the state holds after this run, in
  // ascending order, and its count. After a whole run that is what the run
  // met, so a message purged from the folder leaves the state; after a run
  // that stopped early, what it has not met yet stays as it was.
  void ForEachNext(bool whole,
                   const std::function<void(const Identity&, uint32_t)>& take);

  int64_t known_size() const { return static_cast<int64_t>(known_.size()); }

 private:
  SeenEntry* Find(const Identity& identity);

  std::vector<SeenEntry> known_;
  // Where the known identities whose top bits are b begin, for each b.
  std::vector<uint32_t> buckets_;
  int shift_ = 63;
  // Identities met that the last run did not know, one per message.
  std::vector<Identity> unknown_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SEEN_SEEN_SET_H_
