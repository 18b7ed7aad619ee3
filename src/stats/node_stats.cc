/*
 * Collects one area's figures at a time in area_ and folds them into all_ when the area ends,
 * leaving a summary row and an entry in done_ behind. The reports on the whole run draw on those
 * three, so an area still being read does not show in them. The two functions at the end turn day
 * counts and ISO dates into the limits of a period.
 */
#include "stats/node_stats.h"

#include <charconv>
#include <utility>

#include "stats/stats_html.h"
#include "stats/stats_json.h"

namespace msgscan {

NodeStats::NodeStats(Charsets& charsets, StatsPeriod period, StatsLook look,
                     bool keep_areas)
    : period_(period),
      look_(std::move(look)),
      reader_(charsets),
      area_(period),
      all_(period),
      keep_areas_(keep_areas) {}

std::string NodeStats::EndArea(const std::string& title,
                               const std::string& area, bool json) {
  std::string out =
      json ? StatsJson(area.empty() ? title : area, area_, look_.top)
           : StatsText(title, area_, look_);
  // The report and the row are taken first, because area_ may be moved from below.
  rows_.push_back(area_.Row(area.empty() ? title : area));
  if (keep_areas_) {
    all_.Merge(area_);
    done_.emplace_back(title, std::make_unique<AreaStats>(std::move(area_)));
  } else {
    // The first area's figures are those of all so far: moved, not copied.
    if (done_.empty()) {
      all_ = std::move(area_);
    } else {
      all_.Merge(area_);
    }
    done_.emplace_back(title, nullptr);
  }
  // A moved-from AreaStats is not fit for counting, so a fresh one takes its place.
  area_ = AreaStats(period_);
  return out;
}

std::string NodeStats::All(bool json) const {
  return json ? StatsJson(std::nullopt, all_, look_.top, &rows_)
              : AreasText(rows_, period_, look_) +
                    StatsText("all areas", all_, look_);
}

std::string NodeStats::Html() const {
  std::vector<std::pair<std::string, const AreaStats*>> areas;
  for (const auto& [title, stats] : done_) {
    if (stats) areas.emplace_back(title, stats.get());
  }
  return StatsHtml(areas, all_, look_, rows_);
}

StatsPeriod PeriodOf(int days, std::optional<int64_t> since,
                     std::optional<int64_t> until, const CivilTime& today) {
  // A positive `days` overrides both dates. With 7 on day 100 the period is 93 to 99, without
  // today.
  if (days > 0) {
    const int64_t day = DayNumber(today.year, today.month, today.day);
    return StatsPeriod{day - days, day - 1};
  }
  return StatsPeriod{since, until};
}

std::optional<int64_t> ParseIsoDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  int year = 0, month = 0, day = 0;
  const auto number = [&](size_t at, size_t n, int& into) {
    const char* end = text.data() + at + n;
    const auto [stop, error] = std::from_chars(text.data() + at, end, into);
    // The number must fill its whole field, so "1x" is no month.
    return error == std::errc() && stop == end;
  };
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) ||
      month < 1 || month > 12 || day < 1) {
    return std::nullopt;
  }
  const int64_t n = DayNumber(year, month, day);
  // A day past its month's end comes back as another date.
  if (IsoDay(n) != text) return std::nullopt;
  return n;
}

}  // namespace msgscan
