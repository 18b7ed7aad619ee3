#ifndef MSGSCAN_STATS_AREA_STATS_H_
#define MSGSCAN_STATS_AREA_STATS_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "stats/count_table.h"
#include "stats/text_facts.h"

namespace msgscan {

// The weekdays' short names, Monday first.
inline constexpr const char* kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu",
                                                "Fri", "Sat", "Sun"};

// Which messages the statistics take, by their own dates (days, both ends
// within); none for no end.
struct StatsPeriod {
  std::optional<int64_t> since;
  std::optional<int64_t> until;
  bool bounded() const { return since || until; }
};

// One message as the statistics take it: its names and subject decoded to
// UTF-8, each with its key (case-folded, blanks collapsed; the subject
// without its reply prefixes), its own date, its origin's net and what its
// text holds.
struct StatsMessage {
  std::string from, from_key;
  std::string to, to_key;
  std::string subject, subject_key;
  std::optional<CivilTime> date;
  std::string net;  // "zone:net"; empty when not known
  TextFacts text;
  // What its writer wrote counted in characters of the decoded text, the
  // same rules for every charset: the characters, the quoted lines (a ">"
  // within the first six characters) and their characters.
  int64_t chars = 0;
  int64_t quoted_lines = 0;
  int64_t quoted_chars = 0;
};

// One row of a toplist.
struct StatsEntry {
  std::string name;  // its most frequent spelling
  int64_t messages = 0;
  int64_t bytes = 0;     // as stored
  int64_t chars = 0;     // written, decoded
  int64_t original = 0;  // characters that are not quotes
  double quoted = 0;     // the share of quoted lines, 0 to 1
};

// One area of a node at a glance: its name, its messages, bytes and
// distinct senders, and, for a period of a week or less, its messages of
// each day of it (the period's first day first).
struct AreaRow {
  std::string name;
  int64_t messages = 0;
  int64_t bytes = 0;
  int64_t senders = 0;
  std::vector<int64_t> days;
  int64_t first_day = 0;  // of `days`
};

// `rows` ranked by messages, then by name.
void RankAreas(std::vector<AreaRow>& rows);
// The share of `row` in the messages of all `rows`, 0 to 1.
double ShareOf(const AreaRow& row, const std::vector<AreaRow>& rows);

// The longest period whose days the glance at a node's areas shows.
inline constexpr int64_t kMostDaysShown = 7;

// What an area's messages add up to, in one pass; memory grows with the
// names, subjects, nets and software it meets, and the days it spans.
class AreaStats {
 public:
  explicit AreaStats(StatsPeriod period = {}) : period_(period) {}

  // Counts `message`: when it is dated inside the period, or undated
  // (counted only as undated when the period has an end).
  void Add(const StatsMessage& message);
  // Adds what `other` counted.
  void Merge(const AreaStats& other);

  int64_t messages() const { return messages_; }
  int64_t senders() const { return static_cast<int64_t>(senders_.size()); }
  // The row of this area, named `name`.
  AreaRow Row(const std::string& name) const;
  int64_t bytes() const { return bytes_; }
  int64_t undated() const { return undated_; }
  std::optional<CivilTime> first() const { return first_; }
  std::optional<CivilTime> last() const { return last_; }
  const std::array<int64_t, 7>& weekdays() const { return weekday_; }
  const std::array<int64_t, 24>& hours() const { return hour_; }
  // Messages by weekday (Monday first) and hour.
  const std::array<std::array<int64_t, 24>, 7>& heat() const { return heat_; }
  // Messages by day number, in order, for the days that have any.
  std::map<int64_t, int64_t> days() const;

  // The toplists, `top` rows at most: by messages, then by name case-folded.
  std::vector<StatsEntry> Senders(size_t top) const;
  std::vector<StatsEntry> Receivers(size_t top) const;
  std::vector<StatsEntry> Subjects(size_t top) const;
  std::vector<StatsEntry> Nets(size_t top) const;
  std::vector<StatsEntry> Software(size_t top) const;
  // The senders of at least `least` messages, by the share of their lines
  // that quote, and by their original characters a message; then by name.
  std::vector<StatsEntry> Quoters(size_t top, int64_t least) const;
  std::vector<StatsEntry> Originals(size_t top, int64_t least) const;

 private:
  // Counts a message of `date`, the day `day`.
  void AddDate(const CivilTime& date, int64_t day);
  // The rows of `table` of at least `least` messages, ordered by `before`
  // (then by key), `top` at most.
  template <typename Before>
  static std::vector<StatsEntry> Top(const CountTable& table, size_t top,
                                     int64_t least, Before before);

  StatsPeriod period_;
  int64_t messages_ = 0;
  int64_t bytes_ = 0;
  int64_t undated_ = 0;
  std::optional<CivilTime> first_;
  std::optional<CivilTime> last_;
  std::array<int64_t, 7> weekday_{};
  std::array<int64_t, 24> hour_{};
  std::array<std::array<int64_t, 24>, 7> heat_{};
  // Messages of each day from `first_day_` on: a two-digit year spans a
  // century at most, 36,525 days.
  int64_t first_day_ = 0;
  std::vector<int64_t> day_counts_;
  // Counts `n` messages on day `day`.
  void CountDay(int64_t day, int64_t n);
  CountTable senders_, receivers_, subjects_, nets_, software_;
};

}  // namespace msgscan

#endif  // MSGSCAN_STATS_AREA_STATS_H_
