#include "shell/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "temp_dir.h"

namespace msgscan::shell {
namespace {

TEST(ListingTest, MatchPattern) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } table[] = {
      {"*.msg", "1.msg", true},
      {"*.msg", "7.MSG", true},
      {"*.msg", "a b.MsG", true},
      {"*.msg", ".msg", true},
      {"*.msg", "1.msg.bak", false},
      {"*.msg", "1.msgx", false},
      {"*.msg", "1msg", false},
      {"*.msg", "echotxt", false},
      {"?.msg", "1.msg", true},
      {"?.msg", "12.msg", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*", "", true},
      {"*.msg", "x.msg.msg", true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(MatchPattern(row.pattern, row.name), row.match)
        << row.pattern << " " << row.name;
  }
}

TEST(ListingTest, NaturalOrderIsTotalAndNumeric) {
  const std::vector<std::string> ordered = {
      "01.msg",  "1.msg", "2.MSG",  "2.msg",   "9.msg", "10.msg",
      "100.msg", "a.msg", "a2.msg", "a10.msg", "b.msg",
  };
  std::vector<std::string> shuffled = ordered;
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) {
                return NaturalLess(a, b);
              });
    EXPECT_EQ(shuffled, ordered);
  }
}

TEST(ListingTest, ListsRegularFilesOnly) {
  testing::TempDir dir;
  for (const char* name : {"10.msg", "2.msg", "1.MSG", "notes.txt"}) {
    dir.Write(name, "x");
  }
  ::mkdir(dir.Path("sub.msg").c_str(), 0755);
  ::mkfifo(dir.Path("fifo.msg").c_str(), 0644);
  ::symlink("/dev/zero", dir.Path("zero.msg").c_str());
  ::symlink("2.msg", dir.Path("3.msg").c_str());  // a link to a regular file
  ::symlink("missing", dir.Path("dangling.msg").c_str());
  EXPECT_EQ(ListMatches(dir.fd(), "*.msg"),
            std::vector<std::string>({"1.MSG", "2.msg", "3.msg", "10.msg"}));
}

// A small window makes the listing read the directory once per window; the
// order and the set of names stay the same.
TEST(ListingTest, SmallWindowGivesTheSameListing) {
  testing::TempDir dir;
  std::vector<std::string> expected;
  for (int i = 1; i <= 300; ++i) {
    std::string name = (i % 7 == 0 ? "x" : "") + std::to_string(i) +
                       (i % 3 == 0 ? ".MSG" : ".msg");
    dir.Write(name, "x");
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) {
              return NaturalLess(a, b);
            });
  for (size_t window : {size_t{1}, size_t{100}, size_t{1000}, kListingWindow}) {
    EXPECT_EQ(ListMatches(dir.fd(), "*.msg", window), expected) << window;
  }
}

}  // namespace
}  // namespace msgscan::shell
