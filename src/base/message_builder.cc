#include "base/message_builder.h"

#include <charconv>
#include <cstring>

#include "text/layout.h"

namespace msgscan {

namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr",
                                       "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"};

void AppendDecimal(std::string& out, int number) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void AppendAddress(std::string& out, const Address& a) {
  AppendDecimal(out, a.zone.value_or(0));
  out += ':';
  AppendDecimal(out, a.net);
  out += '/';
  AppendDecimal(out, a.node);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void MessageBuilder::Begin(uint32_t number) {
  for (Field* field : {&from_, &to_, &subject_, &date_}) {
    field->bytes.clear();
    field->set = false;
  }
  numbers_.fill('\0');
  text_.clear();
  later_ = false;
  damage_ = MessageDamage();
  later_length_ = 0;
  later_trailers_.clear();
  number_ = number;
  orig_.reset();
  dest_.reset();
  address_kludges_due_ = false;
  named_address_ = false;
  ends_line_ = true;
}

void MessageBuilder::Set(Field& field, std::string_view bytes, int32_t slot) {
  if (field.set) return;
  field.set = true;
  // As a stored message's slot holds it, and a scan of it reads it.
  bytes = bytes.substr(0, static_cast<size_t>(slot));
  field.bytes.assign(bytes.substr(0, bytes.find('\0')));
}

void MessageBuilder::SetFrom(std::string_view from) {
  Set(from_, from, kSenderSlot);
}
void MessageBuilder::SetTo(std::string_view to) {
  Set(to_, to, kAddresseeSlot);
}
void MessageBuilder::SetSubject(std::string_view subject) {
  Set(subject_, subject, kSubjectSlot);
}
void MessageBuilder::SetDate(std::string_view date) {
  Set(date_, date, kDateSlot);
}

void MessageBuilder::SetDate(const CivilTime& date) {
  char written[kStoredDateLength];
  WriteStoredDate(date, written);
  Set(date_, std::string_view(written, kStoredDateLength), kDateSlot);
}

void MessageBuilder::SetNumber(int index, uint16_t value) {
  const size_t at = NumberOffset(static_cast<HeaderNumber>(index));
  numbers_[at] = static_cast<char>(value & 0xFF);
  numbers_[at + 1] = static_cast<char>(value >> 8);
}

void MessageBuilder::SetAddresses(const std::optional<Address>& orig,
                                  const std::optional<Address>& dest) {
  orig_ = orig;
  dest_ = dest;
  if (orig) {
    SetNumber(kOrigNet, static_cast<uint16_t>(orig->net));
    SetNumber(kOrigNode, static_cast<uint16_t>(orig->node));
  }
  if (dest) {
    SetNumber(kDestNet, static_cast<uint16_t>(dest->net));
    SetNumber(kDestNode, static_cast<uint16_t>(dest->node));
  }
  address_kludges_due_ = true;
}

void MessageBuilder::SetAttribute(uint16_t attribute) {
  SetNumber(kAttribute, attribute);
}

void MessageBuilder::AddKludge(std::string_view kludge) {
  if (StartsWith(kludge, "INTL ") || StartsWith(kludge, "FMPT ") ||
      StartsWith(kludge, "TOPT ")) {
    named_address_ = true;
  }
  text_ += '\x01';
  text_.append(kludge);
  text_ += '\r';
}

void MessageBuilder::AddKludge(std::string_view prefix,
                               std::string_view value) {
  text_ += '\x01';
  text_.append(prefix);
  text_.append(value);
  text_ += '\r';
}

void MessageBuilder::AddAddressKludges() {
  if (!address_kludges_due_) return;
  address_kludges_due_ = false;
  if (named_address_) return;
  if (orig_ && dest_ && orig_->zone && dest_->zone) {
    std::string intl = "INTL ";
    AppendAddress(intl, *dest_);
    intl += ' ';
    AppendAddress(intl, *orig_);
    AddKludge(intl);
  }
  std::string point;
  if (orig_ && orig_->point > 0) {
    AppendDecimal(point, orig_->point);
    AddKludge("FMPT ", point);
  }
  if (dest_ && dest_->point > 0) {
    point.clear();
    AppendDecimal(point, dest_->point);
    AddKludge("TOPT ", point);
  }
}

void MessageBuilder::AddText(std::string_view text) {
  AddAddressKludges();
  if (text.empty()) return;
  text_.append(text);
  ends_line_ = text.back() == '\r' || text.back() == '\n';
}

void MessageBuilder::AddTextLater(uint64_t length) {
  AddAddressKludges();
  later_ = true;
  later_length_ = length;
  ends_line_before_later_ = ends_line_;
}

void MessageBuilder::AddTrailer(std::string_view prefix,
                                std::string_view value) {
  AddAddressKludges();
  if (later_) {
    // Whether a line end goes before it is known once the text is read.
    std::string line(prefix);
    line.append(value);
    line += '\r';
    later_trailers_.push_back(std::move(line));
    return;
  }
  if (!ends_line_) text_ += '\r';
  text_.append(prefix);
  text_.append(value);
  text_ += '\r';
  ends_line_ = true;
}

void MessageBuilder::End() { AddAddressKludges(); }

void MessageBuilder::Fill(Message& message) const {
  message = Message();
  message.number = number_;
  message.from = from_.bytes;
  message.to = to_.bytes;
  message.subject = subject_.bytes;
  message.date = date_.bytes;
  message.fields = 4;
  message.numbers = std::string_view(numbers_.data(), numbers_.size());
  if (damage_.why) {
    message.damage = damage_;
    message.fields = 0;
    message.numbers = {};
  }
}

void MessageBuilder::Send(TextSink& sink, const TextPiece& piece) const {
  // Each piece up to a zero byte, which ends the text: false once one has.
  auto take = [&](std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    sink.Take(bytes.substr(0, zero));
    return zero == std::string_view::npos;
  };
  if (!take(text_) || !later_) return;
  constexpr size_t kPiece = 64 * 1024;
  bool ends_line = ends_line_before_later_;
  for (uint64_t at = 0; at < later_length_;) {
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(kPiece, later_length_ - at));
    const std::string_view bytes = piece(at, n);
    if (!take(bytes)) return;
    ends_line =
        !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
    at += n;
  }
  for (size_t i = 0; i < later_trailers_.size(); ++i) {
    if (i == 0 && !ends_line && !take("\r")) return;
    if (!take(later_trailers_[i])) return;
  }
}

void WriteStoredDate(const CivilTime& t, char* out) {
  // Written digit by digit: a base's every message has a date to write.
  std::memcpy(out, "DD Mon YY  HH:MM:SS", kStoredDateLength);
  auto two = [&](size_t at, int n) {
    out[at] = static_cast<char>('0' + n / 10 % 10);
    out[at + 1] = static_cast<char>('0' + n % 10);
  };
  two(0, t.day);
  std::memcpy(out + 3, kMonthNames[(t.month + 11) % 12], 3);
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

CivilTime CivilFromSeconds(uint32_t seconds) {
  // Days to a date in the proleptic Gregorian calendar, by eras of 400
  // years (each 146097 days), from 1 March of year 0.
  const int64_t days = seconds / 86400;
  const int64_t in_day = seconds % 86400;
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilTime{
      .year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)),
      .month = month,
      .day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
      .hour = static_cast<int>(in_day / 3600),
      .minute = static_cast<int>(in_day / 60 % 60),
      .second = static_cast<int>(in_day % 60)};
}

std::optional<CivilTime> CivilFromDos(uint16_t date, uint16_t time) {
  CivilTime t{.year = 1980 + (date >> 9),
              .month = (date >> 5) & 0x0F,
              .day = date & 0x1F,
              .hour = time >> 11,
              .minute = (time >> 5) & 0x3F,
              .second = 2 * (time & 0x1F)};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

}  // namespace msgscan
