/*
 * Gathers the parts of one message through setters, then hands them out in two ways: Fill makes
 * the record of header values and kludges, and Send streams the text with its trailer lines. Begin
 * clears what the previous message left, so it comes before the setters. The text itself is not
 * stored here, only its length; Send asks its caller for the bytes.
 */
#include "base/message_builder.h"

#include <algorithm>

#include "text/ascii.h"

namespace msgscan {

void MessageBuilder::Begin(uint32_t number) {
  for (Field* field : {&from_, &to_, &subject_, &date_}) {
    field->bytes.clear();
    field->set = false;
  }
  written_.reset();
  orig_.reset();
  dest_.reset();
  addressed_ = false;
  zones_in_kludges_ = false;
  flags_ = 0;
  kludge_bytes_.clear();
  kludge_ends_.clear();
  text_length_ = 0;
  trailers_.clear();
  damage_ = MessageDamage();
  number_ = number;
}

void MessageBuilder::Set(Field& field, std::string_view bytes) {
  // The flag, not the content, marks a field as taken, so an empty first value still shuts out a
  // later one.
  if (field.set) return;
  field.set = true;
  field.bytes.assign(UpToZero(bytes));
}

void MessageBuilder::SetFrom(std::string_view from) { Set(from_, from); }
void MessageBuilder::SetTo(std::string_view to) { Set(to_, to); }
void MessageBuilder::SetSubject(std::string_view subject) {
  Set(subject_, subject);
}
void MessageBuilder::SetDateText(std::string_view date) { Set(date_, date); }

void MessageBuilder::SetWritten(const CivilTime& written) {
  written_ = written;
}

void MessageBuilder::SetAddresses(const std::optional<Address>& orig,
                                  const std::optional<Address>& dest) {
  orig_ = orig;
  dest_ = dest;
  addressed_ = true;
}

void MessageBuilder::SetHeaderNets(const Address& orig, const Address& dest) {
  SetAddresses(orig, dest);
  zones_in_kludges_ = true;
}

void MessageBuilder::SetFlags(uint16_t flags) { flags_ = flags; }

void MessageBuilder::AddKludge(std::string_view kludge) {
  kludge_bytes_.append(kludge);
  // Only end offsets are kept, since appending may move the buffer and would leave views into it
  // dangling.
  kludge_ends_.push_back(kludge_bytes_.size());
}

void MessageBuilder::AddKludge(std::string_view prefix,
                               std::string_view value) {
  kludge_bytes_.append(prefix);
  kludge_bytes_.append(value);
  kludge_ends_.push_back(kludge_bytes_.size());
}

void MessageBuilder::AddTextLater(uint64_t length) { text_length_ = length; }

void MessageBuilder::AddTrailer(std::string_view prefix,
                                std::string_view value) {
  std::string line(prefix);
  line.append(value);
  line += '\r';
  trailers_.push_back(std::move(line));
}

void MessageBuilder::Fill(Message& message) {
  message = Message();
  message.number = number_;
  // A damaged message carries just its number and the damage; the other members keep their
  // defaults.
  if (damage_.why) {
    message.damage = damage_;
    return;
  }
  if (!date_.set && written_) {
    char written[kStoredDateLength];
    WriteStoredDate(*written_, written);
    // Set also marks the date as taken, so a second Fill reuses this text.
    Set(date_, std::string_view(written, kStoredDateLength));
  }
  message.from = from_.bytes;
  message.to = to_.bytes;
  message.subject = subject_.bytes;
  message.date = date_.bytes;
  message.fields = 4;
  message.addressed = addressed_;
  message.zones_in_kludges = zones_in_kludges_;
  message.orig = orig_;
  message.dest = dest_;
  // A day past its month's end is shown as the base has it, and is no
  // time.
  if (written_ && written_->day <= DaysIn(written_->month, written_->year)) {
    message.written = written_;
  }
  message.flags = flags_;
  kludges_.clear();
  size_t start = 0;
  // Each kludge starts where the one before ended: ends 6 and 14 give bytes 0 to 5 and 6 to 13.
  // The views point into kludge_bytes_, so adding a kludge after this can invalidate them.
  for (size_t end : kludge_ends_) {
    kludges_.push_back(
        Kludge{std::string_view(kludge_bytes_).substr(start, end - start)});
    start = end;
  }
  message.kludges = kludges_;
}

void MessageBuilder::Send(TextSink& sink, const TextPiece& piece) const {
  // Each piece up to a zero byte, which ends the text: false once one has.
  auto take = [&](std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    sink.Take(bytes.substr(0, zero));
    return zero == std::string_view::npos;
  };
  constexpr size_t kPiece = 64 * 1024;
  bool ends_line = true;
  for (uint64_t at = 0; at < text_length_;) {
    // A text of 70000 bytes is read as 65536 and then 4464.
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(kPiece, text_length_ - at));
    const std::string_view bytes = piece(at, n);
    if (!take(bytes)) return;
    ends_line =
        !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
    at += n;
  }
  for (size_t i = 0; i < trailers_.size(); ++i) {
    // Only the first trailer can need this line end, as each stored trailer closes with its own.
    // An empty text needs none, because ends_line starts true.
    if (i == 0 && !ends_line && !take("\r")) return;
    if (!take(trailers_[i])) return;
  }
}

}  // namespace msgscan
