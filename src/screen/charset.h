#ifndef MSGSCAN_SCREEN_CHARSET_H_
#define MSGSCAN_SCREEN_CHARSET_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"

namespace msgscan {

// The character set a terminal shows a message in when nothing says
// otherwise: the DOS screen's.
inline constexpr char kDefaultCharset[] = "CP437";
// UTF-8, which the program decodes itself.
inline constexpr char kUtf8[] = "UTF-8";

// Whether the program decodes `name` itself (CP437 and UTF-8), so that it
// needs no converter and is always there.
bool DecodedByTheProgram(std::string_view name);

// What the kludge lines of a message text say of its character set: the
// last CHRS or CHARSET identifier and the last CODEPAGE number.
struct CharsetKludges {
  std::string identifier;
  bool has_identifier = false;
  int32_t codepage = -1;  // -1: no CODEPAGE kludge

  void Reset() {
    identifier.clear();
    has_identifier = false;
    codepage = -1;
  }
};

// The iconv name of the character set that `identifier` names (a kludge's
// identifier, or a setting's), letters in any case, with `codepage` the
// CODEPAGE number or -1. Empty for an identifier that names the default
// (IBMPC without a code page, ASCII); nothing for one it does not know.
std::optional<std::string> CharsetName(std::string_view identifier,
                                       int32_t codepage);

// The character set of messages that say nothing of theirs.
struct DefaultCharset {
  std::string name = kDefaultCharset;  // an iconv name
  // The setting named no character set known here, and was passed over.
  bool unknown_setting = false;
  std::string setting;  // as it was given
};

// What `setting` (the value of MSGSCAN_CHARSET, named as a kludge would
// name it) chooses, or code page 437 without one.
DefaultCharset ChooseDefaultCharset(const std::optional<std::string>& setting,
                                    Charsets& charsets);

// What is said of a setting that names no character set known here, such
// as "msgscan: MSGSCAN_CHARSET: unknown charset 'cp-866' (see msgscan(1))".
std::string UnknownCharsetWarning(const DefaultCharset& charset);

// The character sets of the messages: chooses each message's and decodes its
// bytes, keeping each converter once it is open.
class MessageCharsets {
 public:
  // `default_name` is an iconv name, taken when a message says nothing usable.
  MessageCharsets(Charsets& charsets, std::string default_name);

  // The character set of a message with these kludges and text fields: the
  // kludges' when they name one that can be decoded, else UTF-8 when they
  // say nothing and the fields are UTF-8 with a character beyond ASCII, else
  // the default.
  const std::string& Choose(const CharsetKludges& kludges,
                            const std::vector<std::string_view>& fields);

  // Appends the code points of `bytes` in the character set `name` (one that
  // Choose gave, or the default) to `out`.
  void Decode(const std::string& name, std::string_view bytes,
              std::u32string& out);

  // The character set of messages that say nothing usable.
  const std::string& default_name() const { return default_; }

 private:
  // Whether `name` can be decoded, opening its converter the first time.
  bool Usable(const std::string& name);

  Charsets& charsets_;
  std::string default_;
  std::string chosen_;
  std::map<std::string, std::unique_ptr<Converter>> converters_;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CHARSET_H_
