#ifndef MSGSCAN_PLATFORM_CLOCK_H_
#define MSGSCAN_PLATFORM_CLOCK_H_

#include <cstdint>

#include "text/civil_time.h"

namespace msgscan {

// A reading of the real-time clock.
struct WallTime {
  int64_t seconds = 0;  // since the epoch
  int32_t nanoseconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime Now() = 0;
  // Lets `milliseconds` pass (a stop request may cut it short).
  virtual void Pause(int milliseconds) = 0;
};

Clock& SystemClock();

// The local time of `time` rounded to the nearest second (half a second and
// more rounds up), carried into the next minute, hour, day and year.
CivilTime RoundedLocalTime(const WallTime& time);

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_CLOCK_H_
