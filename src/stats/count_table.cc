/*
 * Counts messages by key through an open-addressed hash index, whose slots lead to a list of
 * entries, with the bytes of keys and spellings in an arena of fixed blocks. Count goes through
 * Add, which hashes the key, has Find look it up or create it, and then credits the spelling: in
 * the entry itself for the first one met, in a side list for others. Merge replays another table
 * through the same Add, so both ways in keep the same rules. Entries refer to their bytes by arena
 * offsets, and to their side lists and sums by indexes from 1, with 0 for none.
 */
#include "stats/count_table.h"

#include <xxhash.h>

#include <algorithm>
#include <new>

namespace msgscan {

namespace {

// Fifteen bits, which leaves the top bit of a uint16_t size free for kCapitals. It also lets any
// piece fit in a single arena block.
constexpr size_t kLongestKey = 0x7FFF;

uint64_t HashOf(std::string_view key) {
  return XXH3_64bits(key.data(), key.size());
}

// Whether `spelling` is `key` with some of its lower-case ASCII letters in
// capitals; the mask of them (a bit a byte) into `mask`.
bool CapitalsOf(std::string_view key, std::string_view spelling,
                std::string& mask) {
  if (key.size() != spelling.size()) return false;
  // Rounded up to whole bytes: for "ann", the spelling "Ann" gives one byte of value 1 and "ANN"
  // one of value 7. After a false return the mask may hold part of the bits and must not be used.
  mask.assign((key.size() + 7) / 8, '\0');
  for (size_t i = 0; i < key.size(); ++i) {
    if (spelling[i] == key[i]) continue;
    if (key[i] < 'a' || key[i] > 'z' || spelling[i] != key[i] - 'a' + 'A') {
      return false;
    }
    mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
  }
  return true;
}

char Capital(char c) { return static_cast<char>(c - 'a' + 'A'); }

}  // namespace

// Copies the bytes to the end of the last block and returns their place. A piece that does not fit
// there starts a new block, and the rest of the old one stays unused. Empty input takes no room.
CountTable::Bytes CountTable::Keep(std::string_view bytes) {
  if (bytes.empty()) return {};
  const size_t n = std::min(bytes.size(), kLongestKey);
  if (kBlock - used_ < n) {
    // Offsets are of 32 bits: an arena that would pass them is memory run
    // out, as any other.
    if ((blocks_.size() + 1) << kBlockBits > UINT32_MAX) {
      throw std::bad_alloc();
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    used_ = 0;
  }
  // The block's number goes above the low 16 bits and the position within it into them, as View
  // takes them apart: position 5 of the third block is 2 * 65536 + 5 = 131077.
  Bytes kept{
      static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_),
      static_cast<uint16_t>(n)};
  std::copy_n(bytes.data(), n, blocks_.back().get() + used_);
  used_ += n;
  return kept;
}

bool CountTable::IsFirstSpelling(const Entry& entry,
                                 std::string_view spelling) const {
  if (!(entry.spelling_size & kCapitals)) {
    return View(Bytes{entry.spelling_at, entry.spelling_size}) == spelling;
  }
  const std::string_view key = KeyOf(entry);
  if (spelling.size() != key.size()) return false;
  const std::string_view mask =
      View(Bytes{entry.spelling_at,
                 static_cast<uint16_t>(entry.spelling_size & ~kCapitals)});
  // The mask is applied to the key byte by byte, so that comparing a repeated spelling builds no
  // string.
  for (size_t i = 0; i < key.size(); ++i) {
    const bool capital = (mask[i / 8] >> (i % 8)) & 1;
    if (spelling[i] != (capital ? Capital(key[i]) : key[i])) return false;
  }
  return true;
}

std::string CountTable::FirstSpelling(const Entry& entry) const {
  if (!(entry.spelling_size & kCapitals)) {
    return std::string(View(Bytes{entry.spelling_at, entry.spelling_size}));
  }
  std::string spelling(KeyOf(entry));
  const std::string_view mask =
      View(Bytes{entry.spelling_at,
                 static_cast<uint16_t>(entry.spelling_size & ~kCapitals)});
  for (size_t i = 0; i < spelling.size(); ++i) {
    if ((mask[i / 8] >> (i % 8)) & 1) spelling[i] = Capital(spelling[i]);
  }
  return spelling;
}

// The index is stored plus one so that entry 0 does not look like an empty slot. The tag takes the
// top bits of the hash because the low ones choose the slot, and neighbours in the index tend to
// share those.
uint32_t CountTable::SlotOf(size_t index, uint64_t hash) {
  return static_cast<uint32_t>(index + 1) | static_cast<uint32_t>(hash >> 58)
                                                << kIndexBits;
}

void CountTable::Grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Entries do not hold their hash, so it is computed again from the key. The keys are already
    // distinct, so the first empty slot will do without comparing.
    const uint64_t hash = HashOf(KeyOf(entries_[i]));
    size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = SlotOf(i, hash);
  }
  slots_ = std::move(slots);
}

CountTable::Entry& CountTable::Find(std::string_view key, uint64_t hash,
                                    std::string_view spelling) {
  key = key.substr(0, kLongestKey);
  spelling = spelling.substr(0, kLongestKey);
  // Done before the probe, so that the empty slot it ends on is still the right one when written
  // below. With 64 slots, a call that finds 48 entries doubles them, since 4 * 49 > 3 * 64; an
  // empty table gets its first 64 here.
  if (4 * (entries_.size() + 1) > 3 * slots_.size()) Grow();
  // Past the most keys the index tells apart: memory, as any other.
  if (entries_.size() + 1 >= kIndexMask) throw std::bad_alloc();
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = SlotOf(0, hash) & ~kIndexMask;
  size_t slot = hash & mask;
  // A slot's tag (six bits of its key's hash) spares looking at most keys
  // that are not the one sought.
  while (slots_[slot] != 0) {
    if ((slots_[slot] & ~kIndexMask) == tag) {
      Entry& entry = entries_[(slots_[slot] & kIndexMask) - 1];
      if (KeyOf(entry) == key) return entry;
    }
    slot = (slot + 1) & mask;
  }
  Entry entry;
  const Bytes kept = Keep(key);
  entry.key_at = kept.at;
  entry.key_size = kept.size;
  // The spelling is the key itself (a net, software in lower case), or
  // the key with capitals (a subject, a name in ASCII) more often than
  // not: kept as nothing more, or as a bit a byte.
  if (spelling == key) {
    entry.spelling_at = entry.key_at;
    entry.spelling_size = entry.key_size;
  } else if (CapitalsOf(key, spelling, mask_)) {
    const Bytes bits = Keep(mask_);
    entry.spelling_at = bits.at;
    entry.spelling_size = static_cast<uint16_t>(bits.size | kCapitals);
  } else {
    const Bytes bytes = Keep(spelling);
    entry.spelling_at = bytes.at;
    entry.spelling_size = bytes.size;
  }
  entries_.push_back(entry);
  // Written last: if Keep throws above, the index does not yet point to an entry that was never
  // added.
  slots_[slot] = SlotOf(entries_.size() - 1, hash);
  return entries_.back();
}

void CountTable::Spell(Entry& entry, std::string_view spelling, int64_t times) {
  spelling = spelling.substr(0, kLongestKey);
  if (IsFirstSpelling(entry, spelling)) {
    entry.spelling_count += static_cast<uint32_t>(times);
    return;
  }
  if (entry.more == 0) {
    more_.emplace_back();
    entry.more = static_cast<uint32_t>(more_.size());
  }
  std::vector<Spelled>& more = more_[entry.more - 1];
  for (Spelled& known : more) {
    if (View(known.bytes) == spelling) {
      known.count += times;
      return;
    }
  }
  more.push_back({Keep(spelling), times});
}

CountTable::Entry& CountTable::Add(std::string_view key,
                                   std::string_view spelling, int64_t times) {
  const size_t before = entries_.size();
  // The hash is of the cut key, because Find compares and Grow rehashes cut keys. Hashing the
  // whole of an overlong key would look for it in the wrong place.
  Entry& entry = Find(key, HashOf(key.substr(0, kLongestKey)), spelling);
  // A changed size tells that Find made the entry. It then already holds this spelling, and only
  // the count is left to set.
  if (entries_.size() == before) {
    Spell(entry, spelling, times);
  } else {
    entry.spelling_count = static_cast<uint32_t>(times);
  }
  entry.messages += times;
  return entry;
}

CountTable::Sums& CountTable::SumsFor(Entry& entry) {
  if (entry.sums == 0) {
    sums_.emplace_back();
    entry.sums = static_cast<uint32_t>(sums_.size());
  }
  return sums_[entry.sums - 1];
}

// The pointer stays good while later keys get sums of their own, since adding at the end of a
// deque moves no element.
CountTable::Sums* CountTable::Count(std::string_view key,
                                    std::string_view spelling, int64_t times,
                                    bool sums) {
  Entry& entry = Add(key, spelling, times);
  return sums ? &SumsFor(entry) : nullptr;
}

void CountTable::Merge(const CountTable& other) {
  for (const Entry& from : other.entries_) {
    const std::string_view key = other.KeyOf(from);
    // Only the first Add can make the entry: the reference stands.
    Entry& entry = Add(key, other.FirstSpelling(from), from.spelling_count);
    if (from.more != 0) {
      for (const Spelled& spelled : other.more_[from.more - 1]) {
        Add(key, other.View(spelled.bytes), spelled.count);
      }
    }
    if (from.sums == 0) continue;
    const Sums& theirs = other.sums_[from.sums - 1];
    Sums& mine = SumsFor(entry);
    mine.bytes += theirs.bytes;
    mine.chars += theirs.chars;
    mine.original += theirs.original;
    mine.lines += theirs.lines;
    mine.quoted_lines += theirs.quoted_lines;
  }
}

// The view points into the arena, so it must not outlive the table.
std::string_view CountTable::Key(size_t i) const { return KeyOf(entries_[i]); }

std::string CountTable::Spelling(size_t i) const {
  const Entry& entry = entries_[i];
  std::string best = FirstSpelling(entry);
  int64_t count = entry.spelling_count;
  if (entry.more == 0) return best;
  for (const Spelled& spelled : more_[entry.more - 1]) {
    const std::string_view spelling = View(spelled.bytes);
    // With "Ann" at 3 and "ANN" at 2 the result is "Ann"; at 2 each it is "ANN", as 'N' sorts
    // before 'n'.
    if (spelled.count > count || (spelled.count == count && spelling < best)) {
      best = spelling;
      count = spelled.count;
    }
  }
  return best;
}

}  // namespace msgscan
