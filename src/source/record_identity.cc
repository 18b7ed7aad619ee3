#include "source/record_identity.h"

#include <array>
#include <charconv>
#include <string>

#include "source/text_pass.h"
#include "text/layout.h"

namespace msgscan {

namespace {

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

// A field as a stored message's slot holds it.
std::string_view InSlot(std::string_view field, int32_t slot) {
  return field.substr(0, static_cast<size_t>(slot));
}

void SetNumber(std::array<char, kNumericFieldsSize>& numbers,
               HeaderNumber index, int value) {
  const size_t at = NumberOffset(index);
  numbers[at] = static_cast<char>(value & 0xFF);
  numbers[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The kludge lines of a base's message as its stored message would begin:
// each after a 0x01 and ended by a CR.
std::string KludgeLines(const Message& m) {
  std::string lines;
  bool named = false;  // a kludge of its own names the zones or points
  for (const Kludge& kludge : m.kludges) {
    const std::string_view line = kludge.line;
    named = named || line.starts_with("INTL ") || line.starts_with("FMPT ") ||
            line.starts_with("TOPT ");
    lines += '\x01';
    lines.append(line);
    lines += '\r';
  }
  if (named) return lines;
  if (m.orig && m.dest && m.orig->zone && m.dest->zone) {
    lines += "\x01INTL ";
    AppendAddress(lines, *m.dest);
    lines += ' ';
    AppendAddress(lines, *m.orig);
    lines += '\r';
  }
  if (m.orig && m.orig->point > 0) {
    lines +=
        "\x01"
        "FMPT ";
    AppendDecimal(lines, m.orig->point);
    lines += '\r';
  }
  if (m.dest && m.dest->point > 0) {
    lines += "\x01TOPT ";
    AppendDecimal(lines, m.dest->point);
    lines += '\r';
  }
  return lines;
}

}  // namespace

bool StartIdentity(const Message& m, IdentityHasher& hasher) {
  if (m.damage.why) {
    // A damaged message is known by where it lies and what is wrong.
    const std::string at = std::to_string(m.damage.at);
    for (std::string_view field : {std::string_view("\x01"
                                                    "damaged"),
                                   m.damage.file, std::string_view(at),
                                   std::string_view(m.damage.why)}) {
      hasher.AddField(field);
    }
    hasher.AddNumbers(m.numbers);
    return true;
  }
  hasher.AddField(InSlot(m.from, kSenderSlot));
  hasher.AddField(InSlot(m.to, kAddresseeSlot));
  hasher.AddField(InSlot(m.subject, kSubjectSlot));
  hasher.AddField(InSlot(m.date, kDateSlot));
  if (!m.addressed) {
    hasher.AddNumbers(m.numbers);
    return true;
  }
  std::array<char, kNumericFieldsSize> numbers{};
  if (m.orig) {
    SetNumber(numbers, kOrigNet, m.orig->net);
    SetNumber(numbers, kOrigNode, m.orig->node);
  }
  if (m.dest) {
    SetNumber(numbers, kDestNet, m.dest->net);
    SetNumber(numbers, kDestNode, m.dest->node);
  }
  hasher.AddNumbers(std::string_view(numbers.data(), numbers.size()));
  // A zero byte in a kludge ended the text there. The kludge lines are read
  // as a text's are: PATH and Via leave them.
  const std::string lines = KludgeLines(m);
  const size_t zero = lines.find('\0');
  TextPass pass;
  pass.Begin(TextReaders{.identity = &hasher});
  pass.Take(std::string_view(lines).substr(0, zero));
  pass.End();
  return zero == std::string::npos;
}

}  // namespace msgscan
