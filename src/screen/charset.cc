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

bool DecodedByTheProgram(std::string_view name) {
  return name == kDefaultCharset || name == kUtf8;
}

std::optional<std::string> CharsetName(std::string_view identifier,
                                       int32_t codepage) {
  const std::string id = Upper(identifier);
  for (const Alias& alias : kAliases) {
    if (id == alias.identifier) return std::string(alias.name);
  }
  for (std::string_view prefix : {"ISO-8859-", "ISO8859-"}) {
    if (id.starts_with(prefix)) {
      std::string_view part = std::string_view(id).substr(prefix.size());
      std::optional<int32_t> n = ParseNumber(part);
      if (!n || *n < 1 || *n > 16) return std::nullopt;
      return "ISO-8859-" + std::to_string(*n);
    }
  }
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
  if (!setting || setting->empty()) return chosen;
  std::optional<std::string> name = CharsetName(*setting, -1);
  if (name && name->empty()) return chosen;  // the default by another name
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
    : charsets_(charsets), default_(std::move(default_name)) {
  if (!Usable(default_)) default_ = kDefaultCharset;
}

bool MessageCharsets::Usable(const std::string& name) {
  if (name.empty()) return false;
  if (DecodedByTheProgram(name)) return true;
  auto found = converters_.find(name);
  if (found == converters_.end()) {
    found = converters_.emplace(name, charsets_.Open(name)).first;
  }
  return found->second != nullptr;
}

const std::string& MessageCharsets::Choose(
    const CharsetKludges& kludges,
    const std::vector<std::string_view>& fields) {
  chosen_.clear();
  if (kludges.has_identifier) {
    chosen_ = CharsetName(kludges.identifier, kludges.codepage).value_or("");
  } else if (kludges.codepage >= 0) {
    chosen_ = "CP" + std::to_string(kludges.codepage);
  } else if (PiecesAreUtf8(fields)) {
    chosen_ = kUtf8;
  }
  if (!Usable(chosen_)) chosen_ = default_;
  return chosen_;
}

void MessageCharsets::Decode(const std::string& name, std::string_view bytes,
                             std::u32string& out) {
  if (name == kUtf8) return DecodeUtf8(bytes, out);
  auto found = converters_.find(name);
  if (found != converters_.end() && found->second) {
    return found->second->Decode(bytes, out);
  }
  for (char c : bytes) {
    out.push_back(Cp437CodePoint(static_cast<unsigned char>(c)));
  }
}

}  // namespace msgscan
