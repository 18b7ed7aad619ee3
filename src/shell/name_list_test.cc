/*
 * Fills a list and a plain vector with the same names and compares them by index, first as added,
 * then with both sorted.
 */
#include "shell/name_list.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan::shell {
namespace {

bool ByBytes(std::string_view a, std::string_view b) { return a < b; }

// Names of every length, across many blocks, come back as they went in.
TEST(NameListTest, HoldsNamesOfEveryLengthAcrossBlocks) {
  NameList list;
  std::vector<std::string> names;
  for (size_t i = 0; i < 3000; ++i) {
    names.push_back(std::string(i % (NameList::kMaxName + 1), 'a' + i % 26) +
                    std::to_string(i));
    // Add cuts at kMaxName, so the expected name must be cut too: i = 255 makes 258 bytes, kept as
    // 255.
    names.back().resize(std::min(names.back().size(), NameList::kMaxName));
    ASSERT_TRUE(list.Add(names.back()));
  }
  ASSERT_EQ(list.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(list[i], names[i]);
  list.Sort(ByBytes);
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(list[i], names[i]);
}

}  // namespace
}  // namespace msgscan::shell
