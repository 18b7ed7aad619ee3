#include "stats/count_table.h"

#include <xxhash.h>

#include <algorithm>
#include <new>

namespace msgscan {

namespace {

constexpr size_t kLongestKey = UINT16_MAX;

uint64_t HashOf(std::string_view key) {
  return XXH3_64bits(key.data(), key.size());
}

}  // namespace

CountTable::Bytes CountTable::Keep(std::string_view bytes) {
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
  Bytes kept{static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) |
                                   used_),
             static_cast<uint16_t>(n)};
  std::copy_n(bytes.data(), n, blocks_.back().get() + used_);
  used_ += n;
  return kept;
}

void CountTable::Grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t slot = HashOf(View(entries_[i].key)) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<uint32_t>(i + 1);
  }
  slots_ = std::move(slots);
}

CountTable::Entry& CountTable::Find(std::string_view key, uint64_t hash,
                                    std::string_view spelling) {
  key = key.substr(0, kLongestKey);
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    Entry& entry = entries_[slots_[slot] - 1];
    if (View(entry.key) == key) return entry;
    slot = (slot + 1) & mask;
  }
  Entry entry;
  entry.key = Keep(key);
  // The spelling is the key itself more often than not (a net, software
  // in lower case): kept once.
  entry.spelling =
      spelling.substr(0, kLongestKey) == key ? entry.key : Keep(spelling);
  entries_.push_back(entry);
  slots_[slot] = static_cast<uint32_t>(entries_.size());
  return entries_.back();
}

void CountTable::Spell(Entry& entry, std::string_view spelling, int64_t times) {
  spelling = spelling.substr(0, kLongestKey);
  if (View(entry.spelling) == spelling) {
    entry.spelling_count += times;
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
  Entry& entry = Find(key, HashOf(key.substr(0, kLongestKey)), spelling);
  if (entries_.size() == before) {
    Spell(entry, spelling, times);
  } else {
    entry.spelling_count = times;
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

CountTable::Sums* CountTable::Count(std::string_view key,
                                    std::string_view spelling, int64_t times,
                                    bool sums) {
  Entry& entry = Add(key, spelling, times);
  return sums ? &SumsFor(entry) : nullptr;
}

void CountTable::Merge(const CountTable& other) {
  for (const Entry& from : other.entries_) {
    const std::string_view key = other.View(from.key);
    // Only the first Add can make the entry: the reference stands.
    Entry& entry = Add(key, other.View(from.spelling), from.spelling_count);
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

std::string_view CountTable::Key(size_t i) const {
  return View(entries_[i].key);
}

std::string_view CountTable::Spelling(size_t i) const {
  const Entry& entry = entries_[i];
  std::string_view best = View(entry.spelling);
  int64_t count = entry.spelling_count;
  if (entry.more == 0) return best;
  for (const Spelled& spelled : more_[entry.more - 1]) {
    const std::string_view spelling = View(spelled.bytes);
    if (spelled.count > count || (spelled.count == count && spelling < best)) {
      best = spelling;
      count = spelled.count;
    }
  }
  return best;
}

}  // namespace msgscan
