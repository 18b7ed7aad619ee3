#ifndef MSGSCAN_SCAN_PERSONAL_H_
#define MSGSCAN_SCAN_PERSONAL_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/charsets.h"
#include "screen/charset.h"
#include "screen/screen_writer.h"

namespace msgscan {

// The sysop's names: MSGSCAN_NAMES (names separated by commas), else the
// config's Sysop line when one was read; none when neither says.
std::vector<std::string> SysopNames(const std::optional<std::string>& setting,
                                    const std::string& config_sysop);

// The names of `names` that cannot be decoded: neither UTF-8 nor in a
// character set MSGSCAN_CHARSET names (`default_charset`) or a guess can
// tell. They match no mail, and are said once.
std::vector<std::string> UndecodableNames(const std::vector<std::string>& names,
                                          Charsets& charsets,
                                          const std::string& default_charset);

// Tells mail to the sysop: a record whose addressee, decoded as the
// terminal decodes it, is one of the names, in any case, blanks at either
// end left out. A name is read in its own character set, as a config
// written in KOI8-R or CP866 has it: UTF-8 when it is, else the one
// MSGSCAN_CHARSET names, else a guess, as a message's is.
class PersonalMail {
 public:
  PersonalMail(const std::vector<std::string>& names, Charsets& charsets,
               const std::string& default_charset);

  bool empty() const { return names_.empty(); }
  // Whether the record of `columns` (sender, addressee, date, subject as
  // they are written), in the character set `charset` (chosen for it), is
  // to one of the names.
  bool IsPersonal(std::span<const RecordColumn> columns,
                  std::string_view charset);

 private:
  // `text` trimmed of blanks and in lower case, in place.
  void Fold(std::u32string& text);

  Charsets& charsets_;
  MessageCharsets message_charsets_;
  std::vector<std::u32string> names_;
  std::u32string to_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCAN_PERSONAL_H_
