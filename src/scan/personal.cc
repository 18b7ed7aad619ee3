/*
 * Decides whether a record is addressed to one of a set of names by comparing code points, not
 * bytes, so the two sides may come from different character sets. Names are decoded and folded
 * once, at construction; each addressee then goes through the same folding before the comparison.
 * The splitting step leaves names raw, blanks included.
 */
#include "scan/personal.h"

#include <algorithm>

#include "screen/utf8.h"
#include "text/ascii.h"
#include "text/layout.h"

namespace msgscan {

namespace {

// The addressee's column among a record's.
constexpr size_t kAddresseeColumn = 1;

bool IsBlankCode(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

std::vector<std::string> SysopNames(const std::optional<std::string>& setting,
                                    const std::string& config_sysop) {
  std::vector<std::string> names;
  if (setting && !setting->empty()) {
    size_t from = 0;
    // With "<=" a trailing comma still yields a last, empty name: "A," gives "A" and "".
    // PersonalMail drops such names.
    while (from <= setting->size()) {
      size_t comma = setting->find(',', from);
      if (comma == std::string::npos) comma = setting->size();
      names.push_back(setting->substr(from, comma - from));
      from = comma + 1;
    }
  } else if (!config_sysop.empty()) {
    names.push_back(config_sysop);
  }
  return names;
}

std::vector<std::string> UndecodableNames(const std::vector<std::string>& names,
                                          Charsets& charsets,
                                          const std::string& default_charset) {
  MessageCharsets message_charsets(charsets, default_charset);
  std::vector<std::string> undecodable;
  for (const std::string& name : names) {
    message_charsets.ChooseForText(name);
    // from() tells how the choice just made was reached, so it is read after ChooseForText. An
    // ASCII name is not reported even when the choice fell to the default.
    if (message_charsets.from() == MessageCharsets::From::kDefault &&
        !IsAscii(name)) {
      undecodable.push_back(name);
    }
  }
  return undecodable;
}

PersonalMail::PersonalMail(const std::vector<std::string>& names,
                           Charsets& charsets,
                           const std::string& default_charset)
    : charsets_(charsets), message_charsets_(charsets, default_charset) {
  for (const std::string& name : names) {
    std::u32string folded;
    const std::string charset = message_charsets_.ChooseForText(name);
    message_charsets_.Decode(charset, name, folded);
    Fold(folded);
    // A name of blanks alone folds to nothing and is left out; kept, it would match every record
    // with a blank addressee.
    if (!folded.empty()) names_.push_back(std::move(folded));
  }
}

void PersonalMail::Fold(std::u32string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlankCode(text[begin])) ++begin;
  while (end > begin && IsBlankCode(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  // Each code point maps to one code point, so lowering never changes the length.
  for (char32_t& c : text) c = charsets_.Lower(c);
}

bool PersonalMail::IsPersonal(std::span<const RecordColumn> columns,
                              std::string_view charset) {
  // The size check must precede the indexing below.
  if (names_.empty() || columns.size() <= kAddresseeColumn) return false;
  to_.clear();
  message_charsets_.Decode(charset, columns[kAddresseeColumn].field, to_);
  Fold(to_);
  return std::find(names_.begin(), names_.end(), to_) != names_.end();
}

}  // namespace msgscan
