#ifndef MSGSCAN_TEXT_CIVIL_TIME_H_
#define MSGSCAN_TEXT_CIVIL_TIME_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace msgscan {

// A local date and time of day, of any year.
struct CivilTime {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The day of `year`-`month`-`day` counted from 1970-01-01 (day 0), in the
// proleptic Gregorian calendar, negative before it.
int64_t DayNumber(int year, int month, int day);
// The date of day `number` (see DayNumber), at midnight.
CivilTime CivilFromDays(int64_t number);
// The weekday of day `number`: 0 for Monday to 6 for Sunday, on either
// side of 1970.
int WeekdayOf(int64_t number);
// The days in `month` (1 to 12) of `year`.
int DaysIn(int month, int year);
// "YYYY-MM-DD".
std::string IsoDay(int64_t number);
std::string IsoDay(const CivilTime& t);

// The civil time of `seconds` since 1970 (a base's 32-bit date, which
// counts the writer's own local time as if it were UTC).
CivilTime CivilFromSeconds(uint32_t seconds);
// The civil time of a DOS date and time word; none when it names no time.
std::optional<CivilTime> CivilFromDos(uint16_t date, uint16_t time);

// The civil time of a stored message's date text, in either of its forms
// ("01 Jan 86  02:34:56", and SEAdog's "Mon  1 Jan 86 02:34"): its two-digit
// year takes the century that puts the date at most one year after `today`.
// None when it does not parse or names no day that exists.
std::optional<CivilTime> FidoDate(std::string_view date,
                                  const CivilTime& today);

// The date as a stored message writes it: "DD Mon YY  HH:MM:SS".
inline constexpr size_t kStoredDateLength = 19;
std::string StoredDate(const CivilTime& time);
// The same into `out`, which takes kStoredDateLength bytes.
void WriteStoredDate(const CivilTime& time, char* out);

// The ISO 8601 form of `t` ("2030-06-06T12:00:00"), and with
// `offset_minutes` (east of UTC) the offset after it ("+03:00").
std::string IsoTime(const CivilTime& t, std::optional<int> offset_minutes);
// The same, appended to `iso`.
void AppendIsoTime(std::string& iso, const CivilTime& t,
                   std::optional<int> offset_minutes);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_CIVIL_TIME_H_
