#ifndef MSGSCAN_SCAN_KLUDGES_H_
#define MSGSCAN_SCAN_KLUDGES_H_

#include <cstddef>
#include <string_view>

#include "screen/charset.h"
#include "text/address_kludges.h"

namespace msgscan {

// Bytes of a kludge line kept for reading it; the rest is passed over.
inline constexpr size_t kKludgeKeep = 80;
// Bytes of a text (beside its kludge lines) kept for a guess of its
// character set, while it names none.
inline constexpr size_t kTextSample = 256;

// Reads the character set kludges of a message text while the text is
// passed over, in pieces of any size. A kludge line is a line of the text
// that starts with 0x01; lines end at 0x0D, and a 0x0A at a line start is
// skipped. CHRS and CHARSET give an identifier (the first word after the
// colon), CODEPAGE a number; the last of each kind counts.
class KludgeReader {
 public:
  // Starts a new text: nothing is known of it yet. With `watch_text`, it
  // also tells whether the text holds anything but kludge lines and blanks;
  // with `addresses`, it keeps the MSGID, INTL, FMPT and TOPT kludges.
  void Begin(bool watch_text = false, bool addresses = false);
  // The next bytes of the text.
  void Feed(std::string_view bytes);
  // The text has ended; a kludge line it ended in is read too.
  void End();
  // A kludge kept apart from the text (a base's): its line after the 0x01.
  void ReadKludge(std::string_view line);

  // What the text has said so far.
  const CharsetKludges& found() const { return found_; }
  // Whether the text (watched since Begin) holds more than kludge lines
  // and blanks.
  bool has_text() const { return has_text_; }
  // The address kludges, when kept since Begin.
  const AddressKludges& addresses() const { return addresses_; }

 private:
  // Whether the byte at `at` of `bytes` starts a line, given whether `from`
  // does.
  static bool StartsLine(std::string_view bytes, size_t from, bool from_starts,
                         size_t at);
  // Keeps what fits of `bytes` for the line being read.
  void Keep(std::string_view bytes);
  void ReadLine();
  void ReadKept(std::string_view line);
  // Keeps `line` when it is an address kludge; whether it was.
  bool ReadAddress(std::string_view line);
  // Notes whether `bytes`, outside kludge lines, hold more than blanks.
  void Watch(std::string_view bytes);
  // Reads `bytes` of the text outside kludge lines for what is asked.
  void ReadText(std::string_view bytes);
  // Keeps what fits of `bytes`, outside kludge lines, in the sample.
  void Sample(std::string_view bytes);
  // With the addresses kept: reads the text's own lines (`bytes`, outside
  // kludge lines) for what tells echomail and its origin.
  void WatchLines(std::string_view bytes);
  void ReadTextLine();

  CharsetKludges found_;
  bool line_start_ = true;  // the next byte fed starts a line
  bool in_kludge_ = false;  // a kludge line is being read
  bool watch_text_ = false;
  bool has_text_ = false;
  bool sampling_ = false;
  bool keep_addresses_ = false;
  AddressKludges addresses_;
  // The start of the text line being read, while it may be one of those
  // WatchLines looks for.
  std::string text_line_;
  bool text_line_start_ = true;
  bool first_text_line_ = true;
  char line_[kKludgeKeep];
  size_t line_size_ = 0;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_KLUDGES_H_
