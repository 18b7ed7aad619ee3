#include "seen/seen_state.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakes.h"
#include "scan/log_writer.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using testing::FakeFileSystem;

// The lowest byte comes first, whatever the host's byte order: Le(0x0102, 4) is 02 01 00 00.
std::string Le(uint64_t value, size_t bytes) {
  std::string out;
  for (size_t i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return out;
}

struct Entry {
  Identity identity;
  uint32_t count;
};

// A state's bytes, laid out by hand: the lines, the entries, the trailer.
struct State {
  std::string lines;
  std::vector<Entry> entries;
  uint32_t version = 1;
  FileId log = {};
  uint64_t log_base = 0;
  std::string line_end = {};
  int64_t count_off_by = 0;  // a count in the trailer that lies

  std::string Bytes() const {
    std::string entries_bytes;
    for (const Entry& e : entries) {
      entries_bytes +=
          Le(e.identity.high, 8) + Le(e.identity.low, 8) + Le(e.count, 4);
    }
    // These fields take 72 bytes, 80 with the checksum added below, so the trailer can be found
    // from the end of the file. Padding the line end to 4 bytes keeps that size; one of 5 bytes
    // gets no padding and pushes the start to 81 from the end.
    std::string trailer =
        "msgscan-seen" + Le(version, 4) + Le(lines.size(), 8) +
        Le(entries.size() + count_off_by, 8) + Le(log.device, 8) +
        Le(log.inode, 8) + Le(log_base, 8) + Le(line_end.size(), 4) + line_end +
        std::string(4 - std::min<size_t>(4, line_end.size()), '\0') +
        Le(XXH3_64bits(lines.data(), lines.size()), 8);
    const std::string summed = entries_bytes + trailer;
    return lines + summed + Le(XXH3_64bits(summed.data(), summed.size()), 8);
  }
};

const Identity kA{1, 2};
// The bytes of `high` all differ, so a wrong byte order shows in the layout.
const Identity kB{0x0102030405060708, 9};

// A commit writes the lines, the entries it met in ascending order with
// their counts, and the trailer, byte for byte; the log gets the lines, and
// the state loads back as it was met.
TEST(SeenStateTest, CommitLayoutAndLoad) {
  FakeFileSystem files;
  // 8 + 2 + 4 = 14 bytes, the log_base expected below. The last line has no end, so "\r\n" must go
  // in before L1.
  files["echolog"].bytes = "old line\r\ntorn";
  SeenSet met;
  for (const Identity& identity : {kB, kA, kB}) met.Meet(identity);
  SeenCommit commit(files);
  LogWriter pending(commit.TakePending());
  pending.Write("L1\r\n");
  std::unique_ptr<LogWriter> log = OpenLog(files, "echolog");
  const FileId id = log->Id();
  commit.Commit(pending.TakeFile(), *log, met, /*whole=*/true);

  State expected{.lines = "L1\r\n",
                 .entries = {{kA, 1}, {kB, 2}},
                 .log = id,
                 .log_base = 14,
                 .line_end = "\r\n"};
  EXPECT_EQ(files[kSeenName].bytes, expected.Bytes());
  EXPECT_EQ(files[kSeenName].bytes.size(), 4 + 2 * 20 + 80u);
  EXPECT_EQ(files["echolog"].bytes, "old line\r\ntorn\r\nL1\r\n");
  EXPECT_FALSE(files.Has(kSeenTempName));

  SeenSet loaded = LoadSeenState(files, "echolog");
  EXPECT_FALSE(loaded.Meet(kA));
  EXPECT_TRUE(loaded.Meet(kA));  // one copy more than there was
  EXPECT_FALSE(loaded.Meet(kB));
  EXPECT_FALSE(loaded.Meet(kB));
  EXPECT_TRUE(loaded.Meet(Identity{3, 3}));
}

// Every way a state can be of no use is error 65, with what is wrong, and
// never an empty state.
TEST(SeenStateTest, Damage) {
  const State good{.lines = "L1\r\n", .entries = {{kA, 1}, {kB, 2}}};
  auto with = [&](auto change) {
    State s = good;
    change(s);
    return s.Bytes();
  };
  std::string flipped = good.Bytes();
  flipped[4 + 3] ^= 0x10;  // in the first entry
  std::string magic = good.Bytes();
  magic[magic.size() - 80] = 'M';
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } table[] = {
      {"empty", "", "is damaged: it is cut short"},
      {"shorter than a trailer", good.Bytes().substr(0, 79),
       "is damaged: it is cut short"},
      {"cut at the front", good.Bytes().substr(1),
       "is damaged: it is cut short"},
      {"not a state", magic, "is damaged: it is not a seen state"},
      {"another version", with([](State& s) { s.version = 2; }),
       "is of a format this version of msgscan does not know"},
      {"a line end too long", with([](State& s) { s.line_end = "\r\n\r\n\r"; }),
       "is damaged: it is not a seen state"},
      {"one entry more than it holds",
       with([](State& s) { s.count_off_by = 1; }),
       "is damaged: it is cut short"},
      {"an absurd count", with([](State& s) { s.count_off_by = 1ll << 60; }),
       "is damaged: it is cut short"},
      {"an entry changed", flipped, "is damaged: its checksum is wrong"},
      {"out of order",
       with([](State& s) { std::swap(s.entries[0], s.entries[1]); }),
       "is damaged: its entries are out of order"},
      {"the same identity twice",
       with([](State& s) { s.entries[1].identity = kA; }),
       "is damaged: its entries are out of order"},
      {"a count of none", with([](State& s) { s.entries[0].count = 0; }),
       "is damaged: its entries are out of order"},
  };
  for (const auto& row : table) {
    FakeFileSystem files;
    files[kSeenName].bytes = row.bytes;
    try {
      LoadSeenState(files, "echolog");
      ADD_FAILURE() << row.name << ": loaded";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kDamagedFile) << row.name;
      EXPECT_EQ(error.name, kSeenName) << row.name;
      ASSERT_NE(error.about, nullptr) << row.name;
      EXPECT_EQ(std::string(error.about).rfind(row.says, 0), 0u)
          << row.name << ": " << error.about;
    }
    EXPECT_EQ(files[kSeenName].bytes, row.bytes) << row.name;
  }
}

// A reader that writes no log commits its state alone, under its own
// names: no lines, no log named. A whole state that a kill left under the
// temporary name is completed; a torn one is dropped.
TEST(SeenStateTest, AReaderWithoutALogCommitsItsStateAlone) {
  const StateNames names = StateNames::Of("", "json");
  EXPECT_EQ(names.state, "echoseen.json");
  EXPECT_EQ(names.temp, "echoseen.json.new");
  EXPECT_EQ(names.lock, "echoseen.json.lock");
  EXPECT_EQ(StateNames::Of("ru.fido", "").state, "ru.fido.echoseen");
  EXPECT_EQ(StateNames::Of("ru.fido", "").lock, "");

  FakeFileSystem files;
  SeenSet met;
  for (const Identity& identity : {kB, kA}) met.Meet(identity);
  SeenCommit commit(files, names);
  commit.CommitAlone(met, /*whole=*/true);
  const State expected{.lines = "", .entries = {{kA, 1}, {kB, 1}}};
  EXPECT_EQ(files[names.state].bytes, expected.Bytes());
  EXPECT_FALSE(files.Has(names.temp));
  EXPECT_FALSE(files.Has(kSeenName));
  EXPECT_FALSE(files.Has("echolog"));

  for (const bool torn : {false, true}) {
    FakeFileSystem left;
    std::string bytes = expected.Bytes();
    if (torn) bytes.pop_back();
    left[names.temp].bytes = bytes;
    SeenSet loaded = LoadSeenState(left, "", names);
    EXPECT_EQ(loaded.Meet(kA), torn) << torn;
    EXPECT_FALSE(left.Has(names.temp));
    EXPECT_EQ(left.Has(names.state), !torn);
    EXPECT_FALSE(left.Has("echolog"));
  }
}

}  // namespace
}  // namespace msgscan
