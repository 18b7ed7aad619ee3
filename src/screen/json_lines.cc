#include "screen/json_lines.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "screen/utf8.h"
#include "text/address.h"
#include "text/ascii.h"
#include "text/layout.h"

namespace msgscan {

namespace {

constexpr size_t kJsonBlock = 64 * 1024;

constexpr std::string_view kAttributes[] = {"private",
                                            "crash",
                                            "received",
                                            "sent",
                                            "file attached",
                                            "in transit",
                                            "orphan",
                                            "kill/sent",
                                            "local",
                                            "hold",
                                            "",  // unused
                                            "file request",
                                            "return receipt request",
                                            "is return receipt",
                                            "audit request",
                                            "file update request"};

constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr",
                                        "may", "jun", "jul", "aug",
                                        "sep", "oct", "nov", "dec"};

uint16_t NumberAt(std::string_view numbers, HeaderNumber index) {
  const size_t at = NumberOffset(index);
  if (at + 2 > numbers.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(numbers[at]) |
                               static_cast<unsigned char>(numbers[at + 1])
                                   << 8);
}

// Up to `N` words of `text`, split at blanks; how many there are (more
// than N when there are more).
template <size_t N>
size_t Words(std::string_view text, std::array<std::string_view, N>& words) {
  size_t count = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) {
      if (count < N) words[count] = text.substr(at, end - at);
      ++count;
    }
    at = end;
  }
  return count;
}

std::optional<int> Number2(std::string_view digits) {
  std::optional<int32_t> n = ParseNumber(digits);
  if (!n || digits.empty() || digits.size() > 2) return std::nullopt;
  return *n;
}

// The month of `name` (any case), 1 to 12.
std::optional<int> Month(std::string_view name) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoringCase(name, kMonths[i])) return i + 1;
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

void AppendNumber(std::string& out, int number) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// The address as a JSON string: "zone:net/node" (without "zone:" where it is
// not known), and ".point" when there is one; null for none.
void AppendAddress(std::string& out, const std::optional<Address>& a) {
  if (!a) {
    out += "null";
    return;
  }
  out += '"';
  if (a->zone) {
    AppendNumber(out, *a->zone);
    out += ':';
  }
  AppendNumber(out, a->net);
  out += '/';
  AppendNumber(out, a->node);
  if (a->point > 0) {
    out += '.';
    AppendNumber(out, a->point);
  }
  out += '"';
}

// The point a FMPT or TOPT kludge gives; 0 for none.
int PointOf(const std::string& kludge) {
  std::array<std::string_view, 1> words;
  if (Words(kludge, words) == 0) return 0;
  return ParseNumber(words[0]).value_or(0);
}

}  // namespace

namespace {

int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// How the JSON lines name the rule that gave a message its character set.
std::string_view CharsetRule(MessageCharsets::From from) {
  switch (from) {
    case MessageCharsets::From::kKludge:
      return "kludge";
    case MessageCharsets::From::kUtf8:
      return "utf8";
    case MessageCharsets::From::kSetting:
      return "setting";
    case MessageCharsets::From::kGuess:
      return "guess";
    case MessageCharsets::From::kDefault:
      break;
  }
  return "default";
}

}  // namespace

void AppendJsonText(std::string& out, std::string_view text) {
  std::u32string chars;
  DecodeUtf8(text, chars);
  std::string utf8;
  for (char32_t c : chars) AppendUtf8(c, utf8);
  AppendJsonString(out, utf8);
}

void AppendJsonTextOrNull(std::string& out, std::string_view text) {
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonText(out, text);
  }
}

std::optional<int> TzOffsetMinutes(std::string_view tzutc) {
  bool negative = false;
  if (!tzutc.empty() && (tzutc[0] == '+' || tzutc[0] == '-')) {
    negative = tzutc[0] == '-';
    tzutc.remove_prefix(1);
  }
  if (tzutc.size() != 4) return std::nullopt;
  std::optional<int> hours = Number2(tzutc.substr(0, 2));
  std::optional<int> minutes = Number2(tzutc.substr(2));
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int offset = *hours * 60 + *minutes;
  return negative ? -offset : offset;
}

std::optional<CivilTime> FidoDate(std::string_view date,
                                  const CivilTime& today) {
  std::array<std::string_view, 5> all;
  const size_t count = Words(date, all);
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

std::optional<std::string> IsoDate(std::string_view date,
                                   const CivilTime& today,
                                   std::optional<int> offset_minutes) {
  const std::optional<CivilTime> t = FidoDate(date, today);
  if (!t) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year,
                t->month, t->day, t->hour, t->minute, t->second);
  std::string iso(text);
  if (offset_minutes) {
    const int offset = *offset_minutes < 0 ? -*offset_minutes : *offset_minutes;
    std::snprintf(text, sizeof text, "%c%02d:%02d",
                  *offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
    iso += text;
  }
  return iso;
}

MessageAddresses AddressesOf(std::string_view n, const AddressKludges& kludges,
                             bool netmail) {
  MessageAddresses a;
  const bool echomail = kludges.echomail && !netmail && kludges.intl.empty() &&
                        kludges.fmpt.empty() && kludges.topt.empty();
  if (echomail) {
    a.orig = ParseAddress(kludges.origin);
    if (!a.orig) {
      std::array<std::string_view, 1> msgid;
      if (Words(kludges.msgid, msgid) >= 1) a.orig = ParseAddress(msgid[0]);
    }
  } else if (n.size() >= static_cast<size_t>(kNumericFieldsSize)) {
    // A header cut short says no address.
    a.orig = Address{std::nullopt, NumberAt(n, kOrigNet),
                     NumberAt(n, kOrigNode), PointOf(kludges.fmpt)};
    a.dest = Address{std::nullopt, NumberAt(n, kDestNet),
                     NumberAt(n, kDestNode), PointOf(kludges.topt)};
    std::array<std::string_view, 2> intl;
    if (Words(kludges.intl, intl) == 2) {
      if (std::optional<Address> d = ParseAddress(intl[0])) {
        a.dest->zone = d->zone;
      }
      if (std::optional<Address> o = ParseAddress(intl[1])) {
        a.orig->zone = o->zone;
      }
    }
    for (std::optional<Address>* each : {&a.orig, &a.dest}) {
      if ((*each)->net == 0 && (*each)->node == 0) each->reset();
    }
  }
  return a;
}

std::vector<std::string_view> AttributeNames(uint16_t attribute) {
  std::vector<std::string_view> names;
  for (int bit = 0; bit < 16; ++bit) {
    if ((attribute >> bit & 1) && !kAttributes[bit].empty()) {
      names.push_back(kAttributes[bit]);
    }
  }
  return names;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // the start of the bytes that need no escape
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F) continue;
    out.append(text, plain, i - plain);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

JsonLines::JsonLines(Console& console, Charsets& charsets,
                     const std::string& default_charset)
    : console_(console), charsets_(charsets, default_charset) {}

void JsonLines::AppendDecoded(std::string& out, const std::string& charset,
                              std::string_view bytes) {
  // Printable ASCII reads the same in every charset the program shows.
  if (IsPrintableAscii(bytes)) return AppendJsonString(out, bytes);
  chars_.clear();
  charsets_.Decode(charset, bytes, chars_);
  utf8_.clear();
  for (char32_t c : chars_) AppendUtf8(c, utf8_);
  AppendJsonString(out, utf8_);
}

namespace {

// Where the record is: its area, folder and file.
void AppendPlace(std::string& line, const RecordFacts& record) {
  line += "{\"area\":";
  AppendJsonTextOrNull(line, record.area);
  line += ",\"folder\":";
  AppendJsonText(line, record.folder);
  line += ",\"base\":";
  AppendJsonString(line, BaseKindName(record.base));
  if (record.file) {
    line += ",\"file\":";
    AppendJsonText(line, *record.file);
  }
  if (record.number) {
    line += ",\"number\":";
    line += *record.number;
  }
}

// The date in ISO 8601, and the offset of `tzutc`.
void AppendIsoDate(std::string& line, const std::string& date,
                   const CivilTime& today, std::string_view tzutc) {
  const std::optional<int> offset = TzOffsetMinutes(tzutc);
  const std::optional<std::string> iso = IsoDate(date, today, offset);
  line += ",\"date_iso\":";
  if (iso) {
    AppendJsonString(line, *iso);
  } else {
    line += "null";
  }
  line += ",\"tz_offset_minutes\":";
  if (offset) {
    AppendNumber(line, *offset);
  } else {
    line += "null";
  }
}

// The addresses (see AddressesOf).
void AppendAddresses(std::string& line, std::string_view n,
                     const AddressKludges& kludges, bool netmail) {
  const MessageAddresses a = AddressesOf(n, kludges, netmail);
  line += ",\"orig\":";
  AppendAddress(line, a.orig);
  line += ",\"dest\":";
  AppendAddress(line, a.dest);
}

}  // namespace

void JsonLines::AppendLine(const RecordFacts& record, std::string& line) {
  static const CharsetKludges kNoCharset;
  static const AddressKludges kNoAddresses;
  const CharsetKludges& charset_kludges =
      record.charset ? *record.charset : kNoCharset;
  const AddressKludges& kludges =
      record.addresses ? *record.addresses : kNoAddresses;
  fields_.clear();
  for (const RecordColumn& column : record.columns) {
    fields_.push_back(column.field);
  }
  const std::string& charset = charsets_.Choose(charset_kludges, fields_);
  auto field = [&](size_t i) -> std::string_view {
    return i < record.columns.size() ? std::string_view(record.columns[i].field)
                                     : std::string_view();
  };
  AppendPlace(line, record);
  line += ",\"from\":";
  AppendDecoded(line, charset, field(0));
  line += ",\"to\":";
  AppendDecoded(line, charset, field(1));
  line += ",\"subject\":";
  AppendDecoded(line, charset, field(3));
  line += ",\"date\":";
  const size_t date_at = line.size();
  AppendDecoded(line, charset, field(2));
  // The date as decoded, without its quotes and escapes, is what parses.
  AppendIsoDate(
      line, std::string(line.substr(date_at + 1, line.size() - date_at - 2)),
      today_, kludges.tzutc);
  AppendAddresses(line, record.numbers, kludges, record.netmail);
  const std::string_view n = record.numbers;
  line += ",\"msgid\":";
  if (kludges.msgid.empty()) {
    line += "null";
  } else {
    AppendDecoded(line, charset, kludges.msgid);
  }
  line += ",\"attributes\":[";
  bool first = true;
  for (std::string_view name : AttributeNames(NumberAt(n, kAttribute))) {
    if (!first) line += ',';
    first = false;
    AppendJsonString(line, name);
  }
  line += "],\"charset\":";
  AppendJsonString(line, charset);
  line += ",\"charset_from\":";
  AppendJsonString(line, CharsetRule(charsets_.from()));
  line += ",\"new\":";
  line += record.is_new ? (*record.is_new ? "true" : "false") : "null";
  line += ",\"personal\":";
  line += record.personal ? "true" : "false";
  line += "}\n";
}

std::string JsonLines::Line(const RecordFacts& record) {
  std::string line;
  AppendLine(record, line);
  return line;
}

void JsonLines::Write(const RecordFacts& record) {
  AppendLine(record, pending_);
  if (pending_.size() >= kJsonBlock) Send();
}

void JsonLines::Send() {
  if (pending_.empty()) return;
  console_.WriteBlock(pending_);
  pending_.clear();
  // The console may have taken the storage with the bytes.
  pending_.reserve(kJsonBlock);
}

void JsonLines::Flush() {
  Send();
  console_.Flush();
}

}  // namespace msgscan
