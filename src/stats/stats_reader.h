#ifndef MSGSCAN_STATS_STATS_READER_H_
#define MSGSCAN_STATS_STATS_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"
#include "platform/clock.h"
#include "screen/charset.h"
#include "source/message.h"
#include "stats/area_stats.h"
#include "stats/text_facts.h"

namespace msgscan {

// A subject without its reply prefixes ("Re:", "RE:", "Re^2:", "Re[2]:",
// one after another) and the blanks around them.
std::u32string WithoutReplies(const std::u32string& subject);

// Makes a message, as the record loop read it, into what the statistics
// take: its fields decoded in its own character set (as the screen decodes
// them), their keys case-folded with blanks collapsed, its date and
// its origin's net.
class StatsReader {
 public:
  explicit StatsReader(Charsets& charsets);

  // `message` as the record loop decoded it (its character set, date and
  // addresses included); `facts` are what its text holds.
  const StatsMessage& Read(const Message& message, const TextFacts& facts);

 private:
  // `field` decoded in `charset` into `shown`, its key into `key`.
  void Decode(std::string_view charset, std::string_view field,
              std::string& shown, std::string& key, bool subject);

  Charsets& charsets_;
  MessageCharsets message_charsets_;
  StatsMessage message_;
  std::u32string chars_;
};

}  // namespace msgscan

#endif  // MSGSCAN_STATS_STATS_READER_H_
