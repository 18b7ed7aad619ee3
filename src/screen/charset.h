#ifndef MSGSCAN_SCREEN_CHARSET_H_
#define MSGSCAN_SCREEN_CHARSET_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charsets.h"
#include "screen/charset_guess.h"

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
  // The first bytes of the text beside its kludge lines, while it names no
  // character set: what a guess of its character set reads.
  std::string sample;

  bool names_one() const { return has_identifier || codepage >= 0; }
  void Reset() {
    identifier.clear();
    has_identifier = false;
    codepage = -1;
    sample.clear();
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
  // An iconv name; empty when none is set, and then the character set of
  // such a message is guessed from its bytes, else code page 437.
  std::string name;
  // The setting named no character set known here, and was passed over.
  bool unknown_setting = false;
  std::string setting;  // as it was given
};

// What `setting` (the value of MSGSCAN_CHARSET, named as a kludge would
// name it) chooses, or nothing (a guess, then code page 437) without one.
DefaultCharset ChooseDefaultCharset(const std::optional<std::string>& setting,
                                    Charsets& charsets);

// What is said of a setting that names no character set known here, such
// as "msgscan: MSGSCAN_CHARSET: unknown charset 'cp-866' (see msgscan(1))".
std::string UnknownCharsetWarning(const DefaultCharset& charset);

// The character sets of the messages: chooses each message's and decodes its
// bytes, keeping each converter once it is open.
class MessageCharsets {
 public:
  // `default_name` is an iconv name, taken when a message says nothing usable
  // (the sysop's word); empty for none, when the character set of such a
  // message is guessed from its own bytes, else code page 437.
  MessageCharsets(Charsets& charsets, std::string default_name);
  ~MessageCharsets();

  // Which rule gave a message its character set.
  enum class From { kKludge, kUtf8, kSetting, kGuess, kDefault };

  // The character set of a message with these kludges (and the sample of
  // its text they hold) and text fields, in this order: the kludges' when
  // they name one that can be decoded; else UTF-8 when the fields and the
  // text are UTF-8 with a character beyond ASCII; else the default set;
  // else a guess from the fields and the text; else code page 437.
  const std::string& Choose(const CharsetKludges& kludges,
                            const std::vector<std::string_view>& fields);
  // The same for text that names no character set (a line of the log).
  const std::string& ChooseForText(std::string_view text);
  // The rule of the last choice.
  From from() const { return from_; }

  // Appends the code points of `bytes` in the character set `name` (one that
  // Choose gave, here or in another MessageCharsets, or the default) to
  // `out`; code page 437 for a name that cannot be decoded.
  void Decode(std::string_view name, std::string_view bytes,
              std::u32string& out);

 private:
  // Whether `name` can be decoded, opening its converter the first time.
  bool Usable(const std::string& name);
  // The choice for what names no character set: `pieces`.
  void ChooseUnnamed(std::span<const std::string_view> pieces);

  Charsets& charsets_;
  std::string default_;
  bool guess_;  // none is set: a message that says nothing is guessed
  const CharsetGuesser* guesser_ = nullptr;  // taken at the first guess
  std::string chosen_;
  From from_ = From::kDefault;
  std::vector<std::string_view> pieces_;
  // A character set's decoder: the C library's converter, and for one of
  // a byte a character, every byte's code point, which decodes without a
  // call into it.
  struct Decoder {
    std::unique_ptr<Converter> converter;
    std::u32string table;  // 256 code points, or empty
  };
  std::map<std::string, Decoder, std::less<>> decoders_;
  // The last one asked for, found without a look-up.
  std::string last_name_;
  const Decoder* last_ = nullptr;
};

}  // namespace msgscan

#endif  // MSGSCAN_SCREEN_CHARSET_H_
