#ifndef MSGSCAN_PLATFORM_CLOCK_H_
#define MSGSCAN_PLATFORM_CLOCK_H_

#include <cstdint>

namespace msgscan {

// A reading of the real-time clock.
struct WallTime {
  int64_t seconds = 0;  // since the epoch
  int32_t nanoseconds = 0;
};

// A local date and time of day.
struct CivilTime {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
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
