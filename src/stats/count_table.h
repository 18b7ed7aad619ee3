#ifndef MSGSCAN_STATS_COUNT_TABLE_H_
#define MSGSCAN_STATS_COUNT_TABLE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace msgscan {

// Counts of messages by key (a name, subject, net or software case-folded),
// each with its most frequent spelling, kept compactly: what an area's
// statistics hold grows with what is distinct, not with the messages. A
// key costs 32 bytes, 5 to 11 of the index and its own bytes; its first
// spelling costs nothing more when it is the key, a bit a byte when it is
// the key with capitals (ASCII), and its bytes otherwise. A key longer
// than 32,767 bytes is counted by its first 32,767.
class CountTable {
 public:
  // What the senders' table sums beside the messages.
  struct Sums {
    int64_t bytes = 0;     // as stored
    int64_t chars = 0;     // written
    int64_t original = 0;  // characters not quoted
    int64_t lines = 0;
    int64_t quoted_lines = 0;
  };

  // Counts `times` messages of `key`, spelled `spelling`. With `sums`, the
  // key's sums, which the caller adds to; null otherwise.
  Sums* Count(std::string_view key, std::string_view spelling,
              int64_t times = 1, bool sums = false);
  // Adds what `other` counted.
  void Merge(const CountTable& other);

  size_t size() const { return entries_.size(); }
  // The `i`th key met, its messages, its sums (null where none were
  // kept) and its most frequent spelling (of equals, the first in byte
  // order).
  std::string_view Key(size_t i) const;
  int64_t Messages(size_t i) const { return entries_[i].messages; }
  const Sums* SumsOf(size_t i) const {
    return entries_[i].sums ? &sums_[entries_[i].sums - 1] : nullptr;
  }
  std::string Spelling(size_t i) const;

 private:
  // A piece of the arena.
  struct Bytes {
    uint32_t at = 0;
    uint16_t size = 0;
  };
  struct Spelled {
    Bytes bytes;
    int64_t count = 0;
  };
  // The spelling's size has this bit when the spelling is the key with the
  // capitals that its bytes (a bit for each byte of the key) mark.
  static constexpr uint16_t kCapitals = 0x8000;
  struct Entry {
    uint32_t key_at = 0;
    uint32_t spelling_at = 0;  // the first one met
    uint16_t key_size = 0;
    uint16_t spelling_size = 0;  // with kCapitals, a mask
    uint32_t more = 0;  // 1 + its index in more_; 0: one spelling alone
    uint32_t sums = 0;  // 1 + its index in sums_; 0: none kept
    // Of the first spelling (no area counts four billion messages).
    uint32_t spelling_count = 0;
    int64_t messages = 0;
  };
  std::string_view KeyOf(const Entry& entry) const {
    return View(Bytes{entry.key_at, entry.key_size});
  }
  // Whether `spelling` is `entry`'s first spelling, and that spelling.
  bool IsFirstSpelling(const Entry& entry, std::string_view spelling) const;
  std::string FirstSpelling(const Entry& entry) const;

  std::string_view View(Bytes bytes) const {
    if (bytes.size == 0) return {};
    return std::string_view(
        blocks_[bytes.at >> kBlockBits].get() + (bytes.at & (kBlock - 1)),
        bytes.size);
  }
  Bytes Keep(std::string_view bytes);
  // The entry of `key` (its hash `hash`), made when missing (first
  // spelled `spelling`).
  Entry& Find(std::string_view key, uint64_t hash, std::string_view spelling);
  // Counts `times` messages of `key` spelled `spelling`; its entry.
  Entry& Add(std::string_view key, std::string_view spelling, int64_t times);
  Sums& SumsFor(Entry& entry);
  void Grow();
  void Spell(Entry& entry, std::string_view spelling, int64_t times);

  // The keys' and spellings' bytes, in blocks that never move (a piece
  // never crosses two): growing costs no copy, and no second arena while
  // it is made.
  static constexpr int kBlockBits = 16;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlock;  // of the last block
  // In chunks that never move, for the same reason.
  std::deque<Entry> entries_;
  // 1 + the index in entries_ of the key that hashes there, and above it
  // six bits of that key's hash; 0: empty. A power of two, at most three
  // quarters full.
  static constexpr int kIndexBits = 26;
  static constexpr uint32_t kIndexMask = (uint32_t{1} << kIndexBits) - 1;
  static uint32_t SlotOf(size_t index, uint64_t hash);
  std::vector<uint32_t> slots_;
  std::deque<std::vector<Spelled>> more_;
  std::deque<Sums> sums_;
  std::string mask_;  // room for a new key's capitals
};

}  // namespace msgscan

#endif  // MSGSCAN_STATS_COUNT_TABLE_H_
