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
// key costs 40 bytes, 8 to 16 of the index, its own bytes and, where its
// first spelling is not the key itself, those bytes too; a key longer than
// 65,535 bytes is counted by its first 65,535.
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
  std::string_view Spelling(size_t i) const;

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
  struct Entry {
    Bytes key;
    Bytes spelling;     // the first one met
    uint32_t more = 0;  // 1 + its index in more_; 0: one spelling alone
    uint32_t sums = 0;  // 1 + its index in sums_; 0: none kept
    int64_t messages = 0;
    int64_t spelling_count = 0;  // of the first spelling
  };

  std::string_view View(Bytes bytes) const {
    return std::string_view(blocks_[bytes.at >> kBlockBits].get() +
                                (bytes.at & (kBlock - 1)),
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
  // 1 + the index in entries_ of the key that hashes there; 0: empty. A
  // power of two, at most half full.
  std::vector<uint32_t> slots_;
  std::deque<std::vector<Spelled>> more_;
  std::deque<Sums> sums_;
};

}  // namespace msgscan

#endif  // MSGSCAN_STATS_COUNT_TABLE_H_
