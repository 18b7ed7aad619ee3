#ifndef MSGSCAN_SOURCE_KLUDGES_H_
#define MSGSCAN_SOURCE_KLUDGES_H_

#include <cstddef>
#include <string_view>

#include "screen/charset.h"
#include "text/address_kludges.h"
#include "text/text_line.h"

namespace msgscan {

// Bytes of a kludge line kept for reading it; the rest is passed over.
inline constexpr size_t kKludgeKeep = kLineHeadKeep - 1;
// Bytes of a text (beside its kludge lines) kept for a guess of its
// character set, while it names none.
inline constexpr size_t kTextSample = 256;

// What a message's kludges say of its character set and, when asked, of
// where it is from and to, as the text pass meets its lines. CHRS and
// CHARSET give an identifier (the first word after the colon), CODEPAGE a
// number; the last of each kind counts.
class KludgeReader {
 public:
  // Starts a new text: nothing is known of it yet. With `watch_text`, it
  // also tells whether the text holds anything but kludge lines and blanks;
  // with `addresses`, it keeps the MSGID, INTL, FMPT, TOPT and TZUTC
  // kludges, and what the lines with words say of echomail and its origin.
  void Begin(bool watch_text = false, bool addresses = false);
  // A kludge (a base's, or a kludge line of the text): its line after the
  // 0x01, of which kKludgeKeep bytes are read.
  void ReadKludge(std::string_view line);
  // Whether the bytes outside kludge lines are still looked at (TakeText).
  bool wants_text() const { return sampling_ || (watch_text_ && !has_text_); }
  // The next bytes of the text outside its kludge lines, line ends and
  // line feeds included: the sample of a guess, and whether it has words.
  void TakeText(std::string_view bytes);
  // Whether the lines with words are read (ReadTextLine).
  bool wants_lines() const { return keep_addresses_; }
  // A line with words, of the kind `kind`, whose first bytes are `head`.
  void ReadTextLine(LineKind kind, std::string_view head);

  // What the text has said so far.
  const CharsetKludges& found() const { return found_; }
  // Whether the text (watched since Begin) holds more than kludge lines
  // and blanks.
  bool has_text() const { return has_text_; }
  // The address kludges, when kept since Begin.
  const AddressKludges& addresses() const { return addresses_; }

 private:
  // Keeps `line` when it is an address kludge; whether it was.
  bool ReadAddress(std::string_view line);

  CharsetKludges found_;
  bool watch_text_ = false;
  bool has_text_ = false;
  bool sampling_ = false;
  bool keep_addresses_ = false;
  AddressKludges addresses_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_KLUDGES_H_
