/*
 * Adds up one area's messages and turns the sums into toplists and summary rows. Add filters a
 * message by the period, then feeds the totals, the date counters and a count table for each kind
 * of name; Merge joins two such sets of sums. The toplists share one selection routine, Top, which
 * reads a count table and differs between lists only in the comparison and the least number of
 * messages. Days are held in a dense vector that starts at first_day_, and days() turns it into a
 * sorted map for Row, Merge and callers.
 */
#include "stats/area_stats.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace msgscan {

namespace {

// Compares field by field from the year down. Equal times are not earlier than each other, so on a
// tie the date already held stays.
bool Earlier(const CivilTime& a, const CivilTime& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

}  // namespace

namespace {

// The `i`th row of `table`, with its name when `named`.
StatsEntry EntryOf(const CountTable& table, size_t i, bool named) {
  StatsEntry entry;
  if (named) entry.name = table.Spelling(i);
  entry.messages = table.Messages(i);
  if (const CountTable::Sums* sums = table.SumsOf(i)) {
    entry.bytes = sums->bytes;
    entry.chars = sums->chars;
    entry.original = sums->original;
    // A sender whose messages hold no lines gets 0.0. Dividing 0 by 0 would give a NaN, which
    // compares false with everything and would upset the ordering in Quoters. With 9 quoted lines
    // of 12 the share is 0.75.
    entry.quoted = sums->lines > 0 ? static_cast<double>(sums->quoted_lines) /
                                         static_cast<double>(sums->lines)
                                   : 0.0;
  }
  return entry;
}

}  // namespace

void AreaStats::AddDate(const CivilTime& date, int64_t day) {
  if (!first_ || Earlier(date, *first_)) first_ = date;
  if (!last_ || Earlier(*last_, date)) last_ = date;
  const int weekday = WeekdayOf(day);
  // The hour indexes arrays of 24, so one out of range is pulled to the nearest end: 24 counts as
  // 23. first_ and last_ keep the date as it came.
  const int hour = std::clamp(date.hour, 0, 23);
  ++weekday_[weekday];
  ++hour_[hour];
  ++heat_[weekday][hour];
  CountDay(day, 1);
}

// Keeps day_counts_[i] as the count of day first_day_ + i. Suppose first_day_ is 100 with 10 slots
// and day 97 comes: max(3, 10) puts 10 zeros in front, first_day_ becomes 90 and the count lands
// in slot 7. The front must grow before the index is taken, since a negative difference cast to
// size_t would be huge.
void AreaStats::CountDay(int64_t day, int64_t n) {
  if (day_counts_.empty()) first_day_ = day;
  if (day < first_day_) {
    // Grown in front by as much again, so that days met in falling order
    // cost no more than days met in rising order.
    const int64_t more =
        std::max(first_day_ - day, static_cast<int64_t>(day_counts_.size()));
    day_counts_.insert(day_counts_.begin(), static_cast<size_t>(more), 0);
    first_day_ -= more;
  }
  const size_t at = static_cast<size_t>(day - first_day_);
  if (at >= day_counts_.size()) day_counts_.resize(at + 1, 0);
  day_counts_[at] += n;
}

// Names are compared byte by byte, so capitals come before small ASCII letters. Rows equal in both
// messages and name keep their order.
void RankAreas(std::vector<AreaRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const AreaRow& a, const AreaRow& b) {
                     return a.messages != b.messages ? a.messages > b.messages
                                                     : a.name < b.name;
                   });
}

double ShareOf(const AreaRow& row, const std::vector<AreaRow>& rows) {
  int64_t all = 0;
  for (const AreaRow& each : rows) all += each.messages;
  // With no messages in any row the share is 0.0 instead of a division by zero. The sum is made
  // anew on each call.
  return all > 0 ? static_cast<double>(row.messages) / static_cast<double>(all)
                 : 0.0;
}

AreaRow AreaStats::Row(const std::string& name) const {
  AreaRow row{name, messages_, bytes_, senders(), {}, 0};
  // Both ends belong to the period, so a difference below 7 means seven days at most: the 21st to
  // the 27th differ by 6 and get 7 slots. For a longer or open period `days` stays empty.
  if (period_.since && period_.until &&
      *period_.until - *period_.since < kMostDaysShown) {
    row.first_day = *period_.since;
    row.days.assign(static_cast<size_t>(*period_.until - *period_.since + 1),
                    0);
    for (const auto& [day, count] : days()) {
      // Merge can bring in days from an area counted over another period; without this check they
      // would index outside the vector.
      if (day >= *period_.since && day <= *period_.until) {
        row.days[static_cast<size_t>(day - *period_.since)] = count;
      }
    }
  }
  return row;
}

std::map<int64_t, int64_t> AreaStats::days() const {
  std::map<int64_t, int64_t> days;
  for (size_t i = 0; i < day_counts_.size(); ++i) {
    // Empty slots are gaps between days or room grown in front by CountDay, not days with
    // messages.
    if (day_counts_[i] > 0) {
      days.emplace(first_day_ + static_cast<int64_t>(i), day_counts_[i]);
    }
  }
  return days;
}

void AreaStats::Add(const StatsMessage& m) {
  // The 0 for an undated message is only a filler: the period test and AddDate use `day` only when
  // there is a date.
  const int64_t day =
      m.date ? DayNumber(m.date->year, m.date->month, m.date->day) : 0;
  if (!m.date) {
    ++undated_;
    // Whether an undated message lies in a period cannot be told.
    if (period_.bounded()) return;
  } else if ((period_.since && day < *period_.since) ||
             (period_.until && day > *period_.until)) {
    return;
  }
  ++messages_;
  bytes_ += m.text.bytes;
  if (m.date) AddDate(*m.date, day);
  if (!m.from_key.empty()) {
    // Only senders gather sums beside their message count, which is why Quoters and Originals read
    // this table. The quoted lines come from the count over decoded characters, not from
    // m.text.quoted_lines. A message with an empty key is left out of that table but still counts
    // in the totals.
    CountTable::Sums& sender = *senders_.Count(m.from_key, m.from, 1, true);
    sender.bytes += m.text.bytes;
    sender.chars += m.chars;
    sender.original += m.chars - m.quoted_chars;
    sender.lines += m.text.lines;
    sender.quoted_lines += m.quoted_lines;
  }
  if (!m.to_key.empty()) receivers_.Count(m.to_key, m.to);
  if (!m.subject_key.empty()) subjects_.Count(m.subject_key, m.subject);
  if (!m.net.empty()) nets_.Count(m.net, m.net);
  if (!m.text.software.empty()) {
    std::string key = m.text.software;
    // Only ASCII capitals are folded, so GoldED+ and golded+ share a row while the spelling as met
    // is passed on beside the key.
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    software_.Count(key, m.text.software);
  }
}

// The period is not applied here: whatever `other` counted is added, and a message counted in both
// counts twice. Days go through CountDay because the two vectors may start on different days.
void AreaStats::Merge(const AreaStats& other) {
  messages_ += other.messages_;
  bytes_ += other.bytes_;
  undated_ += other.undated_;
  if (other.first_ && (!first_ || Earlier(*other.first_, *first_))) {
    first_ = other.first_;
  }
  if (other.last_ && (!last_ || Earlier(*last_, *other.last_))) {
    last_ = other.last_;
  }
  for (size_t d = 0; d < 7; ++d) {
    weekday_[d] += other.weekday_[d];
    for (size_t h = 0; h < 24; ++h) heat_[d][h] += other.heat_[d][h];
  }
  for (size_t h = 0; h < 24; ++h) hour_[h] += other.hour_[h];
  for (const auto& [day, count] : other.days()) CountDay(day, count);
  senders_.Merge(other.senders_);
  receivers_.Merge(other.receivers_);
  subjects_.Merge(other.subjects_);
  nets_.Merge(other.nets_);
  software_.Merge(other.software_);
}

template <typename Before>
std::vector<StatsEntry> AreaStats::Top(const CountTable& table, size_t top,
                                       int64_t least, Before before) {
  // The first `top` rows are kept while the table is read, the worst of
  // them at the front of a heap: a table of many keys costs no more than
  // its rows, and only the rows kept are made into entries with names.
  struct Row {
    size_t at;
    StatsEntry counts;  // without its name
  };
  // Ties go by the key, the name case-folded: the same input, the same
  // order.
  const auto order = [&](const Row& a, const Row& b) {
    if (before(a.counts, b.counts)) return true;
    if (before(b.counts, a.counts)) return false;
    return table.Key(a.at) < table.Key(b.at);
  };
  std::vector<Row> rows;
  // With no room for a row, the loop would go on to read the front of an empty vector.
  if (top == 0) return {};
  for (size_t i = 0; i < table.size(); ++i) {
    if (table.Messages(i) < least) continue;
    Row row{i, EntryOf(table, i, false)};
    if (rows.size() < top) {
      rows.push_back(std::move(row));
      std::push_heap(rows.begin(), rows.end(), order);
    } else if (order(row, rows.front())) {
      // pop_heap moves the worst row to the back, where the better one overwrites it, and
      // push_heap restores the heap. With `top` 2 and counts 3, 5, 4, the 4 replaces the 3 and the
      // result is 5, 4.
      std::pop_heap(rows.begin(), rows.end(), order);
      rows.back() = std::move(row);
      std::push_heap(rows.begin(), rows.end(), order);
    }
  }
  // Sorting by `order` puts the best row first, which is the order returned.
  std::sort_heap(rows.begin(), rows.end(), order);
  std::vector<StatsEntry> entries;
  entries.reserve(rows.size());
  for (const Row& row : rows) entries.push_back(EntryOf(table, row.at, true));
  return entries;
}

namespace {

bool MoreMessages(const StatsEntry& a, const StatsEntry& b) {
  return a.messages > b.messages;
}

}  // namespace

std::vector<StatsEntry> AreaStats::Senders(size_t top) const {
  return Top(senders_, top, 0, MoreMessages);
}
std::vector<StatsEntry> AreaStats::Receivers(size_t top) const {
  return Top(receivers_, top, 0, MoreMessages);
}
std::vector<StatsEntry> AreaStats::Subjects(size_t top) const {
  return Top(subjects_, top, 0, MoreMessages);
}
std::vector<StatsEntry> AreaStats::Nets(size_t top) const {
  return Top(nets_, top, 0, MoreMessages);
}
std::vector<StatsEntry> AreaStats::Software(size_t top) const {
  return Top(software_, top, 0, MoreMessages);
}

std::vector<StatsEntry> AreaStats::Quoters(size_t top, int64_t least) const {
  return Top(senders_, top, least,
             [](const StatsEntry& a, const StatsEntry& b) {
               return a.quoted > b.quoted;
             });
}

std::vector<StatsEntry> AreaStats::Originals(size_t top, int64_t least) const {
  // Compared as a / m > b / n, without a division.
  return Top(senders_, top, least,
             [](const StatsEntry& a, const StatsEntry& b) {
               // Multiplying across keeps the direction of the comparison because message counts
               // are positive. A writer of 894 original characters in 3 messages against one of
               // 282 in 3 compares 2682 with 846 and goes first.
               return a.original * b.messages > b.original * a.messages;
             });
}

}  // namespace msgscan
