#ifndef MSGSCAN_SEEN_SEEN_SET_H_
#define MSGSCAN_SEEN_SEEN_SET_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "seen/identity.h"

namespace msgscan {

// An identity the last run left in the state, with how many messages had
// it then, and how many this run has met.
struct SeenEntry {
  Identity identity;
  uint32_t count = 0;  // 0 for a slot that holds none
  uint32_t met = 0;
};

// Which messages are new: those the folder did not hold at the last run.
// Two true copies of one message are two messages, so each identity has a
// count, and a copy beyond the count is new.
class SeenSet {
 public:
  // A folder never scanned so: every message is new.
  SeenSet() = default;
  // Room for `known` identities of the last run, added with AddKnown.
  explicit SeenSet(size_t known);

  // Adds an identity of the last run, with its count (at least 1); each
  // once, in ascending order, before any message is met.
  void AddKnown(const Identity& identity, uint32_t count);

  // Meets the next message: whether it is new.
  bool Meet(const Identity& identity);

  // For a reader whose messages reach it through its output: from here on
  // the messages met since the last Delivered may be forgotten again
  // (ForgetUndelivered), so that a run whose output failed commits only
  // what reached it.
  void TrackDelivery() {
    tracking_ = true;
    Delivered();
  }
  // Every message met so far has reached the reader.
  void Delivered() {
    journal_.clear();
    unknown_delivered_ = unknown_.size();
  }
  // Forgets the messages met since the last Delivered: they are new again
  // for the next run.
  void ForgetUndelivered();
  // Says that the next message met has this `high` half: its slot is
  // fetched from memory while the rest of its identity is worked out.
  void Expect(uint64_t high) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(Identity{high, 0})]);
  }

  // Calls `take` with each identity the state holds after this run, in
  // ascending order, and its count. After a whole run that is what the run
  // met, so a message purged from the folder leaves the state; after a run
  // that stopped early, what it has not met yet stays as it was.
  void ForEachNext(bool whole,
                   const std::function<void(const Identity&, uint32_t)>& take);

 private:
  // The slot where an identity's search begins.
  size_t Home(const Identity& identity) const {
    return static_cast<size_t>(
        (static_cast<unsigned __int128>(identity.high) * homes_) >> 64);
  }
  SeenEntry* Find(const Identity& identity);

  // The known identities in ascending order, each in its home slot or
  // just after the one before it, with empty slots between.
  std::vector<SeenEntry> slots_;
  size_t homes_ = 0;
  size_t next_free_ = 0;
  // Identities met that the last run did not know, one per message.
  std::vector<Identity> unknown_;
  // Under TrackDelivery: the known entries met since the last Delivered,
  // one per meeting, and how many unknown identities were met by then.
  bool tracking_ = false;
  std::vector<SeenEntry*> journal_;
  size_t unknown_delivered_ = 0;
};

}  // namespace msgscan

#endif  // MSGSCAN_SEEN_SEEN_SET_H_
