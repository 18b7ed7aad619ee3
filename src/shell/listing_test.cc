/*
 * Checks the pattern match, the natural order, the choice of files and the stamp. The choice of
 * files is tested on a real temporary directory, because links, pipes and devices need a file
 * system; the stamp, the number of reads and the early stop use FakeDirectory, which serves names
 * from memory and counts the calls made to it. A FakeDirectory can be read through once only,
 * since its position never goes back.
 */
#include "shell/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_dir.h"

namespace msgscan::shell {
namespace {

TEST(ListingTest, MatchPattern) {
  // The last rows hold the edges: "*" matches an empty name because trailing stars are skipped
  // once the name is used up, and "x.msg.msg" matches only if the star gives up its first try.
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

// The ties and borders are in the list: "01.msg" and "1.msg" are level as numbers, so plain bytes
// put '0' first; "2.MSG" precedes "2.msg" because 'M' is below 'm'; and "a.msg" precedes "a2.msg"
// because '.' is below '2'.
TEST(ListingTest, NaturalOrderIsTotalAndNumeric) {
  const std::vector<std::string> ordered = {
      "01.msg",  "1.msg", "2.MSG",  "2.msg",   "9.msg", "10.msg",
      "100.msg", "a.msg", "a2.msg", "a10.msg", "b.msg",
  };
  std::vector<std::string> shuffled = ordered;
  // A fixed seed, so that a failing shuffle comes up again on the next run.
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
  // The name matches and only the link's target, a device, rules it out.
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero.msg").c_str()), 0);
  ASSERT_EQ(::symlink("2.msg", dir.Path("3.msg").c_str()),
            0);  // a link to a regular file
  ASSERT_EQ(::symlink("missing", dir.Path("dangling.msg").c_str()), 0);
  std::vector<std::string> listed;
  ForEachMatch(*PosixFileSystemAt(dir.fd())->OpenDirectory(), "*.msg",
               [&](std::string_view name) {
                 listed.emplace_back(name);
                 return true;
               });
  EXPECT_EQ(listed,
            std::vector<std::string>({"1.MSG", "2.msg", "3.msg", "10.msg"}));
}

// A directory in memory that counts how it is read.
class FakeDirectory : public Directory {
 public:
  // Each name's file is its place in `files`, else in `names`.
  explicit FakeDirectory(std::vector<std::string> names,
                         std::vector<uint64_t> files = {})
      : names_(std::move(names)), files_(std::move(files)) {}

  bool Next(std::string_view& name, EntryType& type) override {
    ++nexts;
    if (at_ == names_.size()) {
      // Counted at each call made past the last name, so a second pass over the directory would
      // show here.
      ++ends;
      return false;
    }
    name = names_[at_++];
    type = EntryType::kRegular;
    return true;
  }
  uint64_t EntryFile() const override {
    // Next has already moved `at_` on, so the current entry is at `at_ - 1`, and the number used
    // without `files` counts from 1. Valid only after Next has returned true.
    return files_.empty() ? at_ : files_[at_ - 1];
  }
  bool IsRegular(std::string_view) override {
    ++stats;
    return true;
  }

  size_t nexts = 0;
  size_t ends = 0;
  size_t stats = 0;

 private:
  std::vector<std::string> names_;
  std::vector<uint64_t> files_;
  size_t at_ = 0;
};

// The stamp of a listing changes with what its names lead to, not with
// the order they are listed in or with names that do not match.
TEST(ListingTest, StampChangesWhenANameLeadsElsewhere) {
  using Names = std::vector<std::string>;
  using Files = std::vector<uint64_t>;
  const Names names = {"1.msg", "2.msg", "3.msg"};
  FakeDirectory first(names, {10, 20, 30});
  const uint64_t stamp = ListingStamp(first, "*.msg");
  // In the row of two files swapped, the names and the file numbers are the same sets as before
  // and only their pairing differs: it is caught because each name is hashed together with its
  // file.
  const struct {
    const char* name;
    Names names;
    Files files;
    bool same;
  } table[] = {
      {"as it was", names, {10, 20, 30}, true},
      {"listed in another order",
       {"3.msg", "1.msg", "2.msg"},
       {30, 10, 20},
       true},
      {"another name beside",
       {"1.msg", "2.msg", "3.msg", "x.txt"},
       {10, 20, 30, 40},
       true},
      {"one renamed down over another", names, {20, 30, 40}, false},
      {"two files swapped", names, {20, 10, 30}, false},
      {"one gone", {"1.msg", "2.msg"}, {10, 20}, false},
      {"one more",
       {"1.msg", "2.msg", "3.msg", "4.msg"},
       {10, 20, 30, 40},
       false},
      {"one renamed", {"1.msg", "2.msg", "30.msg"}, {10, 20, 30}, false},
  };
  for (const auto& row : table) {
    FakeDirectory again(row.names, row.files);
    EXPECT_EQ(ListingStamp(again, "*.msg") == stamp, row.same) << row.name;
  }
}

// Growth, not time: 200,000 names are read in one pass over the directory
// and come out in the order of a plain sort by the same comparison.
TEST(ListingTest, ReadsTheDirectoryOnceAndSortsOnce) {
  std::vector<std::string> names;
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    std::string name = std::to_string(random() % 1000000);
    // Every fifth name gets letters and a second number, so that the sort meets digit runs in the
    // middle of names too.
    if (i % 5 == 0) name = "x" + name + "y" + std::to_string(i % 97);
    names.push_back(name + (i % 3 == 0 ? ".MSG" : ".msg"));
  }
  names.push_back("notes.txt");
  FakeDirectory dir(names);
  std::vector<std::string> listed;
  ForEachMatch(dir, "*.msg", [&](std::string_view name) {
    listed.emplace_back(name);
    return true;
  });
  // One call for each of the 200,001 names, "notes.txt" included, and one that finds the end.
  EXPECT_EQ(dir.nexts, names.size() + 1);
  EXPECT_EQ(dir.ends, 1u);
  EXPECT_EQ(dir.stats, 0u);
  names.pop_back();
  // The expected order comes from NaturalLess as well, so this checks that the list keeps and
  // sorts every name, not that the comparison is right.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) {
              return NaturalLess(a, b);
            });
  EXPECT_EQ(listed, names);
}

TEST(ListingTest, StopsWhenTheVisitSaysSo) {
  FakeDirectory dir({"3.msg", "1.msg", "2.msg"});
  std::vector<std::string> listed;
  ForEachMatch(dir, "*.msg", [&](std::string_view name) {
    listed.emplace_back(name);
    // True after the first name and false after the second, which is already kept by then; "3.msg"
    // is never visited.
    return listed.size() < 2;
  });
  EXPECT_EQ(listed, std::vector<std::string>({"1.msg", "2.msg"}));
}

}  // namespace
}  // namespace msgscan::shell
