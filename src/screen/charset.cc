// FidoNet names character sets its own way (+7_FIDO, IBMPC, LATIN-1): the
// table below turns those names into the ones the C library knows. CP437 and
// UTF-8 are decoded by the program itself, so they are always there.
#include "screen/charset.h"

#include "screen/cp437.h"
#include "screen/utf8.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) out += AsciiUpper(c);
  return out;
}

struct Alias {
  const char* identifier;
  const char* name;
};

// Identifiers here must be in capitals, since they are compared whole with the upper-cased input:
// "+7_fido" becomes "+7_FIDO" and gives CP866.
constexpr Alias kAliases[] = {
    {"CP866", "CP866"},        {"IBM866", "CP866"},
    {"+7_FIDO", "CP866"},      {"+7", "CP866"},
    {"FIDO7", "CP866"},        {"RUFIDO", "CP866"},
    {"CP437", "CP437"},        {"CP850", "CP850"},
    {"CP852", "CP852"},        {"CP865", "CP865"},
    {"CP1125", "CP1125"},      {"CP1250", "CP1250"},
    {"CP1251", "CP1251"},      {"CP1252", "CP1252"},
    {"LATIN-1", "ISO-8859-1"}, {"LATIN-2", "ISO-8859-2"},
    {"LATIN-5", "ISO-8859-9"}, {"LATIN-9", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R"},      {"KOI8R", "KOI8-R"},
    {"KOI8", "KOI8-R"},        {"KOI8-U", "KOI8-U"},
    {"MAC", "MACINTOSH"},      {"CP10000", "MACINTOSH"},
    {"UTF-8", kUtf8},          {"UTF8", kUtf8},
};

}  // namespace

// The match is exact, so a name must have the spelling CharsetName returns; "utf-8" would not
// pass.
bool DecodedByTheProgram(std::string_view name) {
  return name == kDefaultCharset || name == kUtf8;
}

std::optional<std::string> CharsetName(std::string_view identifier,
                                       int32_t codepage) {
  const std::string id = Upper(identifier);
  for (const Alias& alias : kAliases) {
    if (id == alias.identifier) return std::string(alias.name);
  }
  // The number is parsed and written out again, so "iso8859-15" becomes "ISO-8859-15". A part that
  // is no number, or one outside 1 to 16, ends the search with nothing.
  for (std::string_view prefix : {"ISO-8859-", "ISO8859-"}) {
    if (id.starts_with(prefix)) {
      std::string_view part = std::string_view(id).substr(prefix.size());
      std::optional<int32_t> n = ParseNumber(part);
      if (!n || *n < 1 || *n > 16) return std::nullopt;
      return "ISO-8859-" + std::to_string(*n);
    }
  }
  // Only here does the code page count: IBMPC with 866 gives "CP866". The empty string without one
  // differs from nothing, which means an unknown identifier.
  if (id == "IBMPC") {
    if (codepage >= 0) return "CP" + std::to_string(codepage);
    return std::string();
  }
  if (id == "ASCII") return std::string();
  return std::nullopt;
}

DefaultCharset ChooseDefaultCharset(const std::optional<std::string>& setting,
                                    Charsets& charsets) {
  DefaultCharset chosen;
  // An empty name leaves MessageCharsets free to guess, while CP437 set by name below turns
  // guessing off.
  if (!setting || setting->empty()) return chosen;
  std::optional<std::string> name = CharsetName(*setting, -1);
  if (name && name->empty()) {
    // The default by another name (IBMPC): the sysop's word all the same.
    chosen.name = kDefaultCharset;
    return chosen;
  }
  // Opening is only a test here; MessageCharsets opens its own converter later.
  if (name && (DecodedByTheProgram(*name) || charsets.Open(*name))) {
    chosen.name = *name;
  } else {
    chosen.unknown_setting = true;
    chosen.setting = *setting;
  }
  return chosen;
}

std::string UnknownCharsetWarning(const DefaultCharset& charset) {
  return "msgscan: MSGSCAN_CHARSET: unknown charset '" +
         Printable(charset.setting) + "' (see msgscan(1))\n";
}

MessageCharsets::MessageCharsets(Charsets& charsets, std::string default_name)
    : charsets_(charsets),
      default_(std::move(default_name)),
      guess_(default_.empty()) {
  // guess_ is already fixed from the name as given, so this fallback does not turn guessing on or
  // off. From here on default_ is never empty.
  if (!Usable(default_)) default_ = kDefaultCharset;
}

MessageCharsets::~MessageCharsets() = default;

bool MessageCharsets::Usable(const std::string& name) {
  if (name.empty()) return false;
  if (DecodedByTheProgram(name)) return true;
  auto found = decoders_.find(name);
  if (found == decoders_.end()) {
    // A failed opening is stored too, with a null converter, so the same name is not tried again.
    Decoder decoder{charsets_.Open(name), {}};
    if (decoder.converter) {
      // All 256 byte values are decoded at once. Exactly 256 code points are taken as one per
      // byte; a set that joins bytes into fewer characters gets no table and goes through its
      // converter.
      std::string every(256, '\0');
      for (int byte = 0; byte < 256; ++byte) {
        every[byte] = static_cast<char>(byte);
      }
      decoder.converter->Decode(every, decoder.table);
      if (decoder.table.size() != every.size()) decoder.table.clear();
    }
    found = decoders_.emplace(name, std::move(decoder)).first;
  }
  return found->second.converter != nullptr;
}

// The result refers to chosen_, which the next choice overwrites; copy it to keep it longer.
const std::string& MessageCharsets::Choose(
    const CharsetKludges& kludges,
    const std::vector<std::string_view>& fields) {
  if (kludges.names_one()) {
    from_ = From::kKludge;
    chosen_ =
        kludges.has_identifier
            ? CharsetName(kludges.identifier, kludges.codepage).value_or("")
            : "CP" + std::to_string(kludges.codepage);
    if (!Usable(chosen_)) {
      from_ = guess_ ? From::kDefault : From::kSetting;
      chosen_ = default_;
    }
    return chosen_;
  }
  // The fields go before the sample, so they are first to use up the guess's limit of 32 high
  // bytes.
  pieces_.assign(fields.begin(), fields.end());
  // A sample cut inside a character is still UTF-8.
  std::string_view sample = kludges.sample;
  pieces_.push_back(
      sample.substr(0, sample.size() - CutCharacterAtEnd(sample)));
  ChooseUnnamed(pieces_);
  return chosen_;
}

const std::string& MessageCharsets::ChooseForText(std::string_view text) {
  ChooseUnnamed(std::span(&text, 1));
  return chosen_;
}

void MessageCharsets::ChooseUnnamed(std::span<const std::string_view> pieces) {
  const PiecesKind kind = KindOfPieces(pieces);
  if (kind == PiecesKind::kUtf8) {
    from_ = From::kUtf8;
    chosen_ = kUtf8;
    return;
  }
  // The default is set first, so a guess that gives up or cannot be decoded leaves it standing.
  from_ = guess_ ? From::kDefault : From::kSetting;
  chosen_ = default_;
  // ASCII gives a guess nothing to go on.
  if (!guess_ || kind == PiecesKind::kAscii) return;
  // Keeping the pointer spares later guesses the lock and look-up in SharedGuesser.
  if (!guesser_) guesser_ = &SharedGuesser(charsets_);
  if (std::optional<std::string> guess = guesser_->Guess(pieces);
      guess && Usable(*guess)) {
    from_ = From::kGuess;
    chosen_ = std::move(*guess);
  }
}

void MessageCharsets::Decode(std::string_view name, std::string_view bytes,
                             std::u32string& out) {
  if (name == kUtf8) return DecodeUtf8(bytes, out);
  // A null last_ always forces a new look-up. CP437 takes this path each time, because Usable
  // accepts it without adding an entry.
  if (!last_ || name != last_name_) {
    auto found = decoders_.find(name);
    // Chosen elsewhere: its converter is opened here the first time.
    if (found == decoders_.end() && Usable(std::string(name))) {
      found = decoders_.find(name);
    }
    // The pointer stays valid as decoders_ grows, since a std::map does not move its elements and
    // none is erased.
    last_ = found != decoders_.end() && found->second.converter ? &found->second
                                                                : nullptr;
    last_name_ = name;
  }
  if (last_ && !last_->table.empty()) {
    // Without the cast, a byte such as 0x80 could become a negative char and index outside the
    // table.
    for (char c : bytes)
      out.push_back(last_->table[static_cast<unsigned char>(c)]);
    return;
  }
  if (last_) return last_->converter->Decode(bytes, out);
  // CP437 itself ends up here, as does a name with no converter.
  for (char c : bytes) {
    out.push_back(Cp437CodePoint(static_cast<unsigned char>(c)));
  }
}

}  // namespace msgscan
