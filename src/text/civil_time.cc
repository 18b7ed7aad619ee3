#include "text/civil_time.h"

#include <array>
#include <cstring>

#include "text/ascii.h"

namespace msgscan {

namespace {

constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr",
                                       "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"};

// One or two digits.
std::optional<int> Number2(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  return ParseNumber(digits);
}

// The month of `name` (any case), 1 to 12.
std::optional<int> Month(std::string_view name) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoringCase(name, kMonthNames[i])) return i + 1;
  }
  return std::nullopt;
}

// "hh:mm" or "hh:mm:ss".
bool TimeOfDay(std::string_view text, int& h, int& m, int& s) {
  if (text.size() != 5 && text.size() != 8) return false;
  std::optional<int> hh = Number2(text.substr(0, 2));
  std::optional<int> mm = Number2(text.substr(3, 2));
  std::optional<int> ss =
      text.size() == 8 ? Number2(text.substr(6, 2)) : std::optional<int>(0);
  if (text[2] != ':' || (text.size() == 8 && text[5] != ':') || !hh || !mm ||
      !ss || *hh > 23 || *mm > 59 || *ss > 59) {
    return false;
  }
  h = *hh;
  m = *mm;
  s = *ss;
  return true;
}

}  // namespace

// Howard Hinnant's days_from_civil and civil_from_days, by eras of 400
// years (146097 days each) counted from 1 March of year 0.
int64_t DayNumber(int year, int month, int day) {
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime CivilFromDays(int64_t number) {
  const int64_t z = number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilTime{
      .year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)),
      .month = month,
      .day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1)};
}

int WeekdayOf(int64_t number) {
  // 1970-01-01 was a Thursday; the remainder of a day before it is
  // negative.
  return static_cast<int>(((number + 3) % 7 + 7) % 7);
}

int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string IsoDay(int64_t number) { return IsoDay(CivilFromDays(number)); }

namespace {

// Appends `value` in `width` digits at the least (zeros in front), with a
// minus sign for one below zero: a year of any sign, or a field of a time.
void AppendPadded(std::string& out, int value, int width) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

void AppendIsoDay(std::string& out, const CivilTime& t) {
  AppendPadded(out, t.year, 4);
  out += '-';
  AppendPadded(out, t.month, 2);
  out += '-';
  AppendPadded(out, t.day, 2);
}

}  // namespace

std::string IsoDay(const CivilTime& t) {
  std::string out;
  AppendIsoDay(out, t);
  return out;
}

CivilTime CivilFromSeconds(uint32_t seconds) {
  CivilTime t = CivilFromDays(seconds / 86400);
  const uint32_t in_day = seconds % 86400;
  t.hour = static_cast<int>(in_day / 3600);
  t.minute = static_cast<int>(in_day / 60 % 60);
  t.second = static_cast<int>(in_day % 60);
  return t;
}

std::optional<CivilTime> CivilFromDos(uint16_t date, uint16_t time) {
  CivilTime t{.year = 1980 + (date >> 9),
              .month = (date >> 5) & 0x0F,
              .day = date & 0x1F,
              .hour = time >> 11,
              .minute = (time >> 5) & 0x3F,
              .second = 2 * (time & 0x1F)};
  // A day past its month's end is written as it stands (its date text is
  // what a message is known by), and is no time for a calendar.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::optional<CivilTime> FidoDate(std::string_view date,
                                  const CivilTime& today) {
  std::array<std::string_view, 5> all;
  const size_t count = SplitWords(date, all);
  // "01 Jan 86  02:34:56", or "Mon  1 Jan 86 02:34" with its weekday.
  if (count != 4 && count != 5) return std::nullopt;
  const std::string_view* words = all.data() + (count == 5 ? 1 : 0);
  std::optional<int> day = Number2(words[0]);
  std::optional<int> month = Month(words[1]);
  std::optional<int> year = Number2(words[2]);
  int h, m, s;
  if (!day || !month || !year || words[2].size() != 2 || *day < 1 ||
      *day > 31 || !TimeOfDay(words[3], h, m, s)) {
    return std::nullopt;
  }
  // The century that puts the date at most a year after today.
  const int latest = today.year + 1;
  int full_year = latest - ((latest - *year) % 100 + 100) % 100;
  if (full_year == latest &&
      (*month > today.month || (*month == today.month && *day > today.day))) {
    full_year -= 100;
  }
  // A day past its month's end (30 February, 31 April) is no date.
  if (*day > DaysIn(*month, full_year)) return std::nullopt;
  return CivilTime{full_year, *month, *day, h, m, s};
}

void WriteStoredDate(const CivilTime& t, char* out) {
  // Written digit by digit: a base's every message has a date to write.
  std::memcpy(out, "DD Mon YY  HH:MM:SS", kStoredDateLength);
  auto two = [&](size_t at, int n) {
    out[at] = static_cast<char>('0' + n / 10 % 10);
    out[at + 1] = static_cast<char>('0' + n % 10);
  };
  two(0, t.day);
  std::memcpy(out + 3, kMonthNames[(t.month + 11) % 12].data(), 3);
  two(7, t.year % 100);
  two(11, t.hour);
  two(14, t.minute);
  two(17, t.second);
}

std::string StoredDate(const CivilTime& t) {
  char date[kStoredDateLength];
  WriteStoredDate(t, date);
  return std::string(date, kStoredDateLength);
}

std::string IsoTime(const CivilTime& t, std::optional<int> offset_minutes) {
  std::string iso;
  AppendIsoTime(iso, t, offset_minutes);
  return iso;
}

void AppendIsoTime(std::string& iso, const CivilTime& t,
                   std::optional<int> offset_minutes) {
  auto two_digits = [](int n) { return n >= 0 && n < 100; };
  if (t.year >= 0 && t.year <= 9999 && two_digits(t.month) &&
      two_digits(t.day) && two_digits(t.hour) && two_digits(t.minute) &&
      two_digits(t.second)) {
    // Written digit by digit, at once: every JSON line has its dates.
    char out[] = "YYYY-MM-DDTHH:MM:SS";
    auto two = [&](size_t at, int n) {
      out[at] = static_cast<char>('0' + n / 10);
      out[at + 1] = static_cast<char>('0' + n % 10);
    };
    two(0, t.year / 100);
    two(2, t.year % 100);
    two(5, t.month);
    two(8, t.day);
    two(11, t.hour);
    two(14, t.minute);
    two(17, t.second);
    iso.append(out, sizeof out - 1);
  } else {
    AppendIsoDay(iso, t);
    iso += 'T';
    AppendPadded(iso, t.hour, 2);
    iso += ':';
    AppendPadded(iso, t.minute, 2);
    iso += ':';
    AppendPadded(iso, t.second, 2);
  }
  if (offset_minutes) {
    const int offset = *offset_minutes < 0 ? -*offset_minutes : *offset_minutes;
    iso += *offset_minutes < 0 ? '-' : '+';
    AppendPadded(iso, offset / 60, 2);
    iso += ':';
    AppendPadded(iso, offset % 60, 2);
  }
}

}  // namespace msgscan
