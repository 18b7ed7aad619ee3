#include "stats/count_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace msgscan {
namespace {

// Each key counts its messages and shows its most frequent spelling (of
// equals, the first in byte order), however many keys there are and
// however the tables are merged.
TEST(CountTableTest, CountsSpellingsAndMerges) {
  CountTable a, b;
  for (const char* spelling : {"Ann", "ANN", "ann", "ANN"}) {
    a.Count("ann", spelling);
  }
  b.Count("ann", "Ann", 2);
  b.Count("bob", "Bob");
  // Many keys: the index grows, and every key keeps its count.
  std::map<std::string, int64_t> many;
  for (int i = 0; i < 5000; ++i) {
    const std::string key = "subject " + std::to_string(i % 2500);
    a.Count(key, key);
    ++many[key];
  }
  a.Merge(b);
  std::map<std::string, std::pair<int64_t, std::string>> seen;
  for (size_t i = 0; i < a.size(); ++i) {
    seen[std::string(a.Key(i))] = {a.Messages(i), std::string(a.Spelling(i))};
  }
  // "Ann" 1 + 2, "ANN" 2: Ann.
  EXPECT_EQ(seen["ann"], (std::pair<int64_t, std::string>{6, "Ann"}));
  EXPECT_EQ(seen["bob"], (std::pair<int64_t, std::string>{1, "Bob"}));
  EXPECT_EQ(seen.size(), 2 + many.size());
  for (const auto& [key, count] : many) EXPECT_EQ(seen[key].first, count);
}

// A spelling is kept as the key itself, as the key with ASCII capitals,
// or as its own bytes (capitals beyond ASCII, a spelling of another
// length), and comes back whole.
TEST(CountTableTest, EverySpellingComesBackWhole) {
  const struct {
    const char* key;
    const char* spelling;
  } table[] = {
      {"2:5020", "2:5020"},
      {"re: plans for the weekend", "Re: Plans For The WEEKEND"},
      {"\xd0\xbf\xd0\xbb\xd0\xb0\xd0\xbd", "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd"},
      {"ann", "Ann "},
      {"", ""},
      {"a1-b", "A1-B"},
  };
  CountTable counts;
  for (const auto& row : table) counts.Count(row.key, row.spelling);
  ASSERT_EQ(counts.size(), std::size(table));
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts.Key(i), table[i].key);
    EXPECT_EQ(counts.Spelling(i), table[i].spelling);
  }
  // The same spelling again is the first one, however it is kept.
  for (const auto& row : table) counts.Count(row.key, row.spelling);
  counts.Count("re: plans for the weekend", "re: plans for the weekend");
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts.Spelling(i), table[i].spelling);
    EXPECT_EQ(counts.Messages(i), i == 1 ? 3 : 2);
  }
}

TEST(CountTableTest, SumsAddUpAcrossMerges) {
  CountTable a, b;
  a.Count("ann", "Ann", 1, true)->chars += 10;
  CountTable::Sums* sums = b.Count("ann", "Ann", 1, true);
  sums->chars += 5;
  sums->quoted_lines += 2;
  b.Count("cid", "Cid");
  a.Merge(b);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a.Key(i) == "ann") {
      ASSERT_NE(a.SumsOf(i), nullptr);
      EXPECT_EQ(a.SumsOf(i)->chars, 15);
      EXPECT_EQ(a.SumsOf(i)->quoted_lines, 2);
      EXPECT_EQ(a.Messages(i), 2);
    } else {
      EXPECT_EQ(a.SumsOf(i), nullptr);
    }
  }
}

// A key longer than 32,767 bytes is counted by its first 32,767.
TEST(CountTableTest, AKeyTooLongIsCountedByItsStart) {
  CountTable table;
  const std::string longest(40000, 'x');
  table.Count(longest, longest);
  table.Count(longest + "y", longest + "y");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Messages(0), 2);
  EXPECT_EQ(table.Key(0).size(), 32767u);
}

}  // namespace
}  // namespace msgscan
