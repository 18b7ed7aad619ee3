#ifndef MSGSCAN_STATS_NODE_STATS_H_
#define MSGSCAN_STATS_NODE_STATS_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/charsets.h"
#include "platform/clock.h"
#include "stats/area_stats.h"
#include "stats/stats_reader.h"
#include "stats/stats_text.h"
#include "stats/text_facts.h"

namespace msgscan {

// The statistics of a run's areas, one area after another: each message's
// text is read for its facts (Text), then the message counted (Add); an
// area's figures are kept when it ends (EndArea) and added to those of all.
class NodeStats {
 public:
  // With `keep_areas` (for the page, which shows each area), every area's
  // figures are kept to the end; otherwise only those of all, so that one
  // area's run holds its figures once.
  NodeStats(Charsets& charsets, StatsPeriod period, StatsLook look,
            bool keep_areas = false);

  // The reader of each message's text; Begin starts a text.
  TextFactsReader& text() { return text_; }
  // Counts the message whose text was read last.
  void Add(const Message& message) {
    area_.Add(reader_.Read(message, text_.End()));
  }

  // Starts the next area afresh.
  void BeginArea() { area_ = AreaStats(period_); }
  // Ends the area `title` (its name, or its folder): its figures join all
  // of them; its statistics as text or as a JSON line (named `area`, empty
  // for the folder alone).
  std::string EndArea(const std::string& title, const std::string& area,
                      bool json);
  // Of every area that ended, together.
  std::string All(bool json) const;
  size_t areas() const { return done_.size(); }
  // The page of every area (kept: see the constructor).
  std::string Html() const;

 private:
  StatsPeriod period_;
  StatsLook look_;
  StatsReader reader_;
  TextFactsReader text_;
  AreaStats area_;
  AreaStats all_;
  const bool keep_areas_;
  // Each area ended, at a glance.
  std::vector<AreaRow> rows_;
  // Each area ended, with its figures where they are kept.
  std::vector<std::pair<std::string, std::unique_ptr<AreaStats>>> done_;
};

// The period of --days=`days` (the last `days` days before `today`), else
// of `since` and `until`.
StatsPeriod PeriodOf(int days, std::optional<int64_t> since,
                     std::optional<int64_t> until, const CivilTime& today);

// The day an ISO date ("2026-12-22") names; none when it names none.
std::optional<int64_t> ParseIsoDay(std::string_view text);

}  // namespace msgscan

#endif  // MSGSCAN_STATS_NODE_STATS_H_
