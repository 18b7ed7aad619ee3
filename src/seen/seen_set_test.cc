#include "seen/seen_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace msgscan {
namespace {

// Known identities spread evenly, and crowded into a few top bits, with
// counts of 1 to 3; then a run that meets some of each copy and others
// never known: exactly the copies beyond the counts are new, and the next
// state is what was met (whole) or what was met and known (stopped early).
TEST(SeenSetTest, CopiesBeyondTheCountAreNew) {
  for (bool crowded : {false, true}) {
    std::mt19937_64 random(crowded);
    auto identity = [&] {
      const uint64_t high = random();
      return Identity{crowded ? high % 7 : high, random()};
    };
    std::map<Identity, uint32_t> known;
    while (known.size() < 5000) known[identity()] = 1 + random() % 3;
    SeenSet seen(known.size());
    for (const auto& [id, count] : known) seen.AddKnown(id, count);

    std::map<Identity, uint32_t> met;
    std::vector<Identity> meetings;
    for (const auto& [id, count] : known) {
      const uint32_t copies = static_cast<uint32_t>(random() % 5);
      for (uint32_t i = 0; i < copies; ++i) meetings.push_back(id);
    }
    for (int i = 0; i < 2000; ++i) {
      const Identity id = identity();
      meetings.push_back(id);
      if (random() % 2) meetings.push_back(id);
    }
    std::shuffle(meetings.begin(), meetings.end(), random);
    for (const Identity& id : meetings) {
      const uint32_t before = met[id]++;
      const auto found = known.find(id);
      const uint32_t count = found == known.end() ? 0 : found->second;
      EXPECT_EQ(seen.Meet(id), before >= count) << crowded;
    }
    for (bool whole : {true, false}) {
      std::map<Identity, uint32_t> want;
      for (const auto& [id, n] : met) want[id] = n;
      if (!whole) {
        for (const auto& [id, count] : known) {
          want[id] = std::max(want[id], count);
        }
      }
      std::erase_if(want, [](const auto& entry) { return entry.second == 0; });
      std::vector<std::pair<Identity, uint32_t>> next;
      seen.ForEachNext(whole, [&](const Identity& id, uint32_t count) {
        next.push_back({id, count});
      });
      using Entries = std::vector<std::pair<Identity, uint32_t>>;
      EXPECT_EQ(next, Entries(want.begin(), want.end())) << crowded << whole;
    }
  }
}

}  // namespace
}  // namespace msgscan
