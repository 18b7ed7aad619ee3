/*
 * Lists the regular files of a directory whose names match a DOS pattern, and reduces such a
 * listing to one 64-bit stamp. ListMatches and ListingStamp run the same filter, ForEachListed,
 * and add up the same hash of each entry, so an unchanged folder gives both the same stamp.
 * ListMatches gathers names as they are read and sorts them once at the end; ForEachMatch visits
 * that finished list, so stopping early saves visits but no reading.
 */
#include "shell/listing.h"

#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <memory>
#include <string>

#include "shell/name_list.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan::shell {

namespace {

constexpr char kTooManyNames[] = "Too many names";

bool SameLetter(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

// -1, 0 or 1 as the natural order puts `a` before, level with or after `b`.
// The sort's inner loop over the names' bytes, kept in one piece.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
      size_t i_end = i;
      size_t j_end = j;
      while (i_end < a.size() && IsAsciiDigit(a[i_end])) ++i_end;
      while (j_end < b.size() && IsAsciiDigit(b[j_end])) ++j_end;
      std::string_view x = a.substr(i, i_end - i);
      std::string_view y = b.substr(j, j_end - j);
      // A run of zeros alone has no other digit, so npos is cut down to the run's size and the run
      // becomes empty: "0" and "000" compare level.
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      // Without leading zeros the longer run is the larger number, so nothing is converted and no
      // run is too long: "10" beats "9" by two digits to one.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
      i = i_end;
      j = j_end;
      continue;
    }
    // Unsigned, so that bytes from 0x80 up come after ASCII even where char is signed.
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  // Iterative match with backtracking to the last "*".
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more byte and the rest is tried again. For "*.msg" on "x.msg.msg"
      // the first ".msg" uses up the pattern with four bytes left, so the star grows until it
      // covers "x.msg".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  int c = NaturalCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

void ForEachMatch(Directory& dir, std::string_view pattern,
                  const std::function<bool(std::string_view)>& visit) {
  NameList names = ListMatches(dir, pattern);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!visit(names[i])) return;
  }
}

namespace {

// Calls `keep(name, file)` for each entry of `dir` that a listing of
// `pattern` holds, and the file it leads to.
template <typename Keep>
void ForEachListed(Directory& dir, std::string_view pattern, Keep keep) {
  std::string_view name;
  EntryType type;
  while (dir.Next(name, type)) {
    if (type == EntryType::kOther || !MatchPattern(pattern, name)) continue;
    const uint64_t file = dir.EntryFile();
    // Asked only for names that match and whose type the read left unknown.
    if (type == EntryType::kUnknown && !dir.IsRegular(name)) continue;
    keep(name, file);
  }
}

// An entry's part of a listing's stamp. A sum of each entry's hash does not
// hang on the listing's order.
uint64_t StampOf(std::string_view name, uint64_t file, std::string& entry) {
  entry.assign(name);
  // The number goes in as it lies in memory, so stamps compare only between machines of the same
  // byte order.
  entry.append(reinterpret_cast<const char*>(&file), sizeof file);
  return XXH3_64bits(entry.data(), entry.size());
}

}  // namespace

NameList ListMatches(Directory& dir, std::string_view pattern,
                     uint64_t* stamp) {
  NameList names;
  std::string entry;
  uint64_t sum = 0;
  ForEachListed(dir, pattern, [&](std::string_view name, uint64_t file) {
    if (!names.Add(name)) {
      throw FileError(kOutOfStringSpace, "listing the folder", kTooManyNames);
    }
    if (stamp) sum += StampOf(name, file, entry);
  });
  names.Sort(NaturalLess);
  if (stamp) *stamp = sum;
  return names;
}

uint64_t ListingStamp(Directory& dir, std::string_view pattern) {
  uint64_t stamp = 0;
  std::string entry;
  ForEachListed(dir, pattern, [&](std::string_view name, uint64_t file) {
    stamp += StampOf(name, file, entry);
  });
  return stamp;
}

}  // namespace msgscan::shell
