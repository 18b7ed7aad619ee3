#include "screen/json_lines.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "screen/utf8.h"
#include "text/address.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

// The index is the bit number, so the empty entry for bit 10 must stay to keep the later names in
// place. The word 0x0101 has bits 0 and 8 set and gives "private" and "local".
constexpr std::string_view kAttributes[] = {"private",
                                            "crash",
                                            "received",
                                            "sent",
                                            "file attached",
                                            "in transit",
                                            "orphan",
                                            "kill/sent",
                                            "local",
                                            "hold",
                                            "",  // unused
                                            "file request",
                                            "return receipt request",
                                            "is return receipt",
                                            "audit request",
                                            "file update request"};

// Sixteen characters hold any 32-bit int with its sign. to_chars writes no terminating zero, so
// the end it returns bounds the append.
void AppendNumber(std::string& out, int number) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// The address as a JSON string: "zone:net/node" (without "zone:" where it is
// not known), and ".point" when there is one; null for none.
void AppendAddress(std::string& out, const std::optional<Address>& a) {
  // Zone 2, net 5020, node 1042 and point 33 give "2:5020/1042.33". Only digits and punctuation
  // are written between the quotes, so no escaping is needed.
  if (!a) {
    out += "null";
    return;
  }
  out += '"';
  if (a->zone) {
    AppendNumber(out, *a->zone);
    out += ':';
  }
  AppendNumber(out, a->net);
  out += '/';
  AppendNumber(out, a->node);
  if (a->point > 0) {
    out += '.';
    AppendNumber(out, a->point);
  }
  out += '"';
}

}  // namespace

namespace {

// How the JSON lines name the rule that gave a message its character set.
std::string_view CharsetRule(MessageCharsets::From from) {
  // The words returned here are values in the output, so changing one changes what readers of the
  // lines see.
  switch (from) {
    case MessageCharsets::From::kKludge:
      return "kludge";
    case MessageCharsets::From::kUtf8:
      return "utf8";
    case MessageCharsets::From::kSetting:
      return "setting";
    case MessageCharsets::From::kGuess:
      return "guess";
    case MessageCharsets::From::kDefault:
      break;
  }
  return "default";
}

}  // namespace

void AppendJsonText(std::string& out, std::string_view text) {
  // Valid UTF-8 is written as it is.
  if (IsPrintableAscii(text) || IsMultibyteUtf8(text)) {
    return AppendJsonString(out, text);
  }
  std::u32string chars;
  DecodeUtf8(text, chars);
  std::string utf8;
  for (char32_t c : chars) AppendUtf8(c, utf8);
  AppendJsonString(out, utf8);
}

void AppendJsonTextOrNull(std::string& out, std::string_view text) {
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonText(out, text);
  }
}

namespace {

// The bytes a JSON string escapes: the controls, DEL, the quote and the
// backslash.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (int byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
  escaped[0x7F] = escaped['"'] = escaped['\\'] = true;
  return escaped;
}();

// Whether any of the eight bytes of `word` is one that a JSON string
// escapes (a false yes only beside a true one).
bool EscapesAny(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  auto zero_in = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
  return (control | zero_in(word ^ (kOnes * '"')) |
          zero_in(word ^ (kOnes * '\\')) | zero_in(word ^ (kOnes * 0x7F))) != 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // the start of the bytes that need no escape
  size_t i = 0;
  // Most text needs no escape: it is passed over eight bytes at a time.
  for (uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (EscapesAny(word)) break;
  }
  for (; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!kEscaped[byte]) continue;
    out.append(text, plain, i - plain);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

JsonLines::JsonLines(Console& console, Charsets& charsets)
    : console_(console), charsets_(charsets, "") {}

JsonLines::~JsonLines() {
  try {
    Flush();
  } catch (...) {
    // Nothing may leave a destructor.
  }
}

void JsonLines::AppendDecoded(std::string& out, std::string_view charset,
                              std::string_view bytes) {
  // Printable ASCII reads the same in every charset the program shows.
  if (IsPrintableAscii(bytes)) return AppendJsonString(out, bytes);
  chars_.clear();
  charsets_.Decode(charset, bytes, chars_);
  utf8_.clear();
  for (char32_t c : chars_) AppendUtf8(c, utf8_);
  AppendJsonString(out, utf8_);
}

void JsonLines::AppendPlace(std::string& line, const RecordFacts& record) {
  // A run's records mostly share their place: its JSON is made once.
  Place& p = place_;
  if (!p.made || p.area != record.area || p.folder != record.folder ||
      p.base != record.base || p.has_file != record.file.has_value() ||
      (record.file && p.file != *record.file) || p.entry != record.entry) {
    p.made = true;
    p.area = record.area;
    p.folder = record.folder;
    p.base = record.base;
    p.has_file = record.file.has_value();
    p.file = record.file.value_or("");
    p.entry = record.entry;
    p.json = "{\"area\":";
    AppendJsonTextOrNull(p.json, record.area);
    p.json += ",\"folder\":";
    AppendJsonText(p.json, record.folder);
    p.json += ",\"base\":";
    AppendJsonString(p.json, BaseKindName(record.base));
    if (record.file) {
      p.json += ",\"file\":";
      AppendJsonText(p.json, *record.file);
    }
    if (!record.entry.empty()) {
      p.json += ",\"entry\":";
      AppendJsonText(p.json, record.entry);
    }
  }
  line += p.json;
}

namespace {

// What the record's place says after where it is: its number, and a
// packet's facts.
void AppendNumberAndPacket(std::string& line, const RecordFacts& record) {
  if (record.number) {
    line += ",\"number\":";
    line += *record.number;
  }
  if (const RecordFacts::Packet* packet = record.packet) {
    line += ",\"packet\":{\"type\":";
    AppendJsonString(line, packet->type);
    line += ",\"orig\":";
    AppendAddress(line, packet->orig);
    line += ",\"dest\":";
    AppendAddress(line, packet->dest);
    line += ",\"date_iso\":";
    if (packet->made) {
      line += '"';
      AppendIsoTime(line, *packet->made, std::nullopt);
      line += '"';
    } else {
      line += "null";
    }
    line += "},\"echo\":";
    AppendJsonTextOrNull(line, record.echo);
  }
}

// The date in ISO 8601, with the writer's offset from UTC.
void AppendIsoDate(std::string& line, const RecordFacts& record) {
  line += ",\"date_iso\":";
  if (record.written) {
    line += '"';
    AppendIsoTime(line, *record.written, record.utc_offset);
    line += '"';
  } else {
    line += "null";
  }
  line += ",\"tz_offset_minutes\":";
  if (record.utc_offset) {
    AppendNumber(line, *record.utc_offset);
  } else {
    line += "null";
  }
}

}  // namespace

void JsonLines::AppendLine(const RecordFacts& record, std::string& line) {
  const std::string_view charset = record.charset;
  auto field = [&](size_t i) -> std::string_view {
    return i < record.columns.size() ? std::string_view(record.columns[i].field)
                                     : std::string_view();
  };
  AppendPlace(line, record);
  AppendNumberAndPacket(line, record);
  line += ",\"from\":";
  AppendDecoded(line, charset, field(0));
  line += ",\"to\":";
  AppendDecoded(line, charset, field(1));
  line += ",\"subject\":";
  AppendDecoded(line, charset, field(3));
  line += ",\"date\":";
  AppendDecoded(line, charset, field(2));
  AppendIsoDate(line, record);
  line += ",\"orig\":";
  AppendAddress(line, record.orig);
  line += ",\"dest\":";
  AppendAddress(line, record.dest);
  line += ",\"msgid\":";
  if (record.msgid.empty()) {
    line += "null";
  } else {
    AppendDecoded(line, charset, record.msgid);
  }
  line += ",\"attributes\":[";
  bool first = true;
  for (int bit = 0; bit < 16; ++bit) {
    if (!(record.flags >> bit & 1) || kAttributes[bit].empty()) continue;
    if (!first) line += ',';
    first = false;
    AppendJsonString(line, kAttributes[bit]);
  }
  line += "],\"charset\":";
  AppendJsonString(line, charset);
  line += ",\"charset_from\":";
  AppendJsonString(line, CharsetRule(record.charset_from));
  line += ",\"new\":";
  line += record.is_new ? (*record.is_new ? "true" : "false") : "null";
  line += ",\"personal\":";
  line += record.personal ? "true" : "false";
  line += "}\n";
}

std::string JsonLines::Line(const RecordFacts& record) {
  std::string line;
  AppendLine(record, line);
  return line;
}

void JsonLines::Write(const RecordFacts& record) {
  // A line is held whole or not at all: one that cannot be made (no
  // memory) leaves no part of itself.
  std::string& held = console_.held();
  const size_t before = held.size();
  try {
    AppendLine(record, held);
  } catch (...) {
    held.resize(before);
    throw;
  }
  console_.Added();
}

void JsonLines::Flush() { console_.Flush(); }

}  // namespace msgscan
