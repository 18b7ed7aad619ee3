#include "node/packet_messages.h"

#include <charconv>
#include <memory>
#include <vector>

#include "base/packet.h"
#include "scan/line_writer.h"
#include "scan/run_scan.h"
#include "source/addresses.h"
#include "source/kludges.h"
#include "source/text_pass.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

// The JSON line of the packet's message `m`, whose text `kludges` read.
void WriteJson(JsonLines& json, const Message& m, const KludgeReader& kludges,
               LineWriter& lines, const std::string& folder,
               const std::string& path, const RecordFacts::Packet& packet,
               const CivilTime& today) {
  const AddressKludges& said = kludges.addresses();
  const MessageAddresses a = AddressesOf(m, said, false);
  char digits[16];
  RecordFacts record;
  record.folder = folder;
  record.file = path;
  record.base = BaseKind::kPacket;
  record.number = std::string_view(
      digits, std::to_chars(digits, digits + sizeof digits, *m.number).ptr);
  record.columns = lines.Columns(m);
  record.charset = m.charset;
  record.charset_from = m.charset_from;
  record.written = FidoDate(m.date, today);
  record.utc_offset = TzOffsetMinutes(said.tzutc);
  record.orig = a.orig;
  record.dest = a.dest;
  record.msgid = said.msgid;
  record.flags = m.flags;
  record.packet = &packet;
  record.echo = said.area;
  json.Write(record);
}

}  // namespace

void ShowPacketMessages(Platform& platform, Screen& screen, JsonLines* json,
                        const std::string& folder, const std::string& path) {
  PacketFacts facts;
  std::unique_ptr<MessageBase> packet;
  try {
    packet = OpenPacket(platform.files, path, &facts);
  } catch (const RunError&) {
    return;  // the listing said why
  }
  if (!json) screen.WriteRow("==> " + Printable(path) + " <==");
  const RecordFacts::Packet packet_facts{.type = PacketTypeName(facts.type),
                                         .orig = facts.orig,
                                         .dest = facts.dest,
                                         .made = facts.made};
  MessageCharsets charsets(platform.charsets, RunCharset(platform).name);
  LineWriter lines(screen, nullptr, &platform.charsets);
  KludgeReader kludges;
  TextPass pass;
  const CivilTime today = RoundedLocalTime(platform.clock.Now());
  std::string shown_echo = "\x01";  // no echo named yet
  Message m;
  try {
    while (packet->Next(m)) {
      kludges.Begin(false, true);
      pass.Begin(TextReaders{.kludges = &kludges});
      packet->ReadText(&pass);
      pass.End();
      if (m.damage.why) continue;
      const std::vector<std::string_view> fields = {m.from, m.to, m.date,
                                                    m.subject};
      m.charset = charsets.Choose(kludges.found(), fields);
      m.charset_from = charsets.from();
      const std::string& echo = kludges.addresses().area;
      if (json) {
        WriteJson(*json, m, kludges, lines, folder, path, packet_facts, today);
        continue;
      }
      if (echo != shown_echo) {
        screen.WriteRow(
            "  " + (echo.empty() ? std::string("netmail") : Printable(echo)));
        shown_echo = echo;
      }
      lines.Write(m, LineTargets{.log = false});
    }
  } catch (const RunError&) {
    // The packet changed under the listing: what was shown stands.
  }
  packet->Close();
}

}  // namespace msgscan
