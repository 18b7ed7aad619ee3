#include "platform/clock.h"

#include <time.h>

namespace msgscan {

namespace {

class SystemClockImpl : public Clock {
 public:
  WallTime Now() override {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return WallTime{now.tv_sec, static_cast<int32_t>(now.tv_nsec)};
  }
  void Pause(int milliseconds) override {
    struct timespec wait {
      milliseconds / 1000, (milliseconds % 1000) * 1000000L
    };
    // A signal ends the pause early: the run's stop is looked at soon after.
    ::nanosleep(&wait, nullptr);
  }
};

}  // namespace

Clock& SystemClock() {
  static SystemClockImpl clock;
  return clock;
}

CivilTime RoundedLocalTime(const WallTime& time) {
  // Hundredths of 50 and more round up. Rounding the count of seconds before
  // the conversion lets the calendar do the carrying.
  time_t seconds = time.seconds;
  if (time.nanoseconds / 10000000 >= 50) ++seconds;
  struct tm local;
  ::localtime_r(&seconds, &local);
  return CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace msgscan
