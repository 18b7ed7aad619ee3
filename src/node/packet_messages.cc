/*
 * Prints the messages held in one packet, or in each packet of a bundle, as text rows under
 * headings or as JSON records. Both entry points build a shower for the file and feed it a message
 * at a time, once its text has been read for kludges, since the charset and the echo come from
 * those. They hand back a reason when something could not be read, empty when there is nothing to
 * report; messages shown before a failure stay shown.
 */
#include "node/packet_messages.h"

#include <cerrno>
#include <charconv>
#include <memory>
#include <vector>

#include "base/bundle.h"
#include "base/packet.h"
#include "node/inbound.h"
#include "scan/line_writer.h"
#include "scan/run_scan.h"
#include "source/addresses.h"
#include "source/kludges.h"
#include "source/text_pass.h"
#include "text/ascii.h"

namespace msgscan {

namespace {

// Shows the messages of one packet or bundle, one after another.
class MessageShower {
 public:
  // Keeps references to `folder` and `path`, so both must outlive it. A null `json` selects text,
  // and the heading is written here, before the file is opened, so a file that fails to open still
  // has its heading.
  MessageShower(Platform& platform, Screen& screen, JsonLines* json,
                const std::string& folder, const std::string& path)
      : screen_(screen),
        json_(json),
        folder_(folder),
        path_(path),
        charsets_(platform.charsets, RunCharset(platform).name),
        lines_(screen, nullptr, &platform.charsets),
        today_(RoundedLocalTime(platform.clock.Now())) {
    if (!json_) screen_.WriteRow("==> " + Printable(path_) + " <==");
  }

  // The message `m` of the packet `facts` (the bundle's entry `entry`),
  // whose text `kludges` read.
  void Show(Message& m, const KludgeReader& kludges, const PacketFacts& facts,
            std::string_view entry) {
    // Views of this message's fields, good only until the next message is read.
    fields_.assign({m.from, m.to, m.date, m.subject});
    m.charset = charsets_.Choose(kludges.found(), fields_);
    m.charset_from = charsets_.from();
    if (json_) {
      WriteJson(m, kludges, facts, entry);
      return;
    }
    // A lone packet passes an empty entry, which equals the initial value, so it gets no "in" row.
    if (entry != shown_entry_) {
      screen_.WriteRow("  in " + Printable(entry) + ":");
      shown_entry_ = std::string(entry);
      // Makes the next packet name its echo again, even when it is the one the last packet ended
      // with.
      shown_echo_ = "\x01";
    }
    const std::string& echo = kludges.addresses().area;
    if (echo != shown_echo_) {
      screen_.WriteRow(
          "  " + (echo.empty() ? std::string("netmail") : Printable(echo)));
      shown_echo_ = echo;
    }
    lines_.Write(m, LineTargets{.log = false});
  }

 private:
  // The record points at locals here (`packet`, `digits`), so it has to be written before this
  // returns.
  void WriteJson(const Message& m, const KludgeReader& kludges,
                 const PacketFacts& facts, std::string_view entry) {
    const RecordFacts::Packet packet{.type = PacketTypeName(facts.type),
                                     .orig = facts.orig,
                                     .dest = facts.dest,
                                     .made = facts.made};
    const AddressKludges& said = kludges.addresses();
    const MessageAddresses a = AddressesOf(m, said, false);
    char digits[16];
    RecordFacts record;
    record.folder = folder_;
    record.file = path_;
    record.entry = entry;
    record.base = BaseKind::kPacket;
    record.number = std::string_view(
        digits, std::to_chars(digits, digits + sizeof digits, *m.number).ptr);
    record.columns = lines_.Columns(m);
    record.charset = m.charset;
    record.charset_from = m.charset_from;
    record.written = FidoDate(m.date, today_);
    record.utc_offset = TzOffsetMinutes(said.tzutc);
    record.orig = a.orig;
    record.dest = a.dest;
    record.msgid = said.msgid;
    record.flags = m.flags;
    record.packet = &packet;
    record.echo = said.area;
    json_->Write(record);
  }

  Screen& screen_;
  JsonLines* const json_;
  const std::string& folder_;
  const std::string& path_;
  MessageCharsets charsets_;
  LineWriter lines_;
  const CivilTime today_;
  std::vector<std::string_view> fields_;  // kept from one message to the next
  // Differs from the empty string, which stands for netmail: a first message without an area still
  // gets its "netmail" row.
  std::string shown_echo_ = "\x01";       // no echo named yet
  std::string shown_entry_;
};

// What a file that could not be read says: that it vanished, or why.
std::string ReasonOf(const RunError& error) {
  if (error.err == ENOENT) return "vanished while it was read";
  return error.about ? error.about : "cannot be read";
}

}  // namespace

std::string ShowPacketMessages(Platform& platform, Screen& screen,
                               JsonLines* json, const std::string& folder,
                               const std::string& path) {
  MessageShower shower(platform, screen, json, folder, path);
  std::string why;
  try {
    PacketFacts facts;
    std::unique_ptr<MessageBase> packet =
        OpenPacket(platform.files, path, &facts);
    KludgeReader kludges;
    TextPass pass;
    Message m;
    while (packet->Next(m)) {
      kludges.Begin(false, true);
      pass.Begin(TextReaders{.kludges = &kludges});
      packet->ReadText(&pass);
      pass.End();
      // A damaged message is not shown, but the loop goes on to those after it; only the first
      // damage becomes the reason.
      if (!m.damage.why) {
        shower.Show(m, kludges, facts, "");
      } else if (why.empty()) {
        why = PacketDamage(m);
      }
    }
    packet->Close();
  } catch (const RunError& error) {
    // What was shown stands.
    if (why.empty()) why = ReasonOf(error);
  }
  return why;
}

std::string ShowBundleMessages(Platform& platform, Screen& screen,
                               JsonLines* json, const std::string& folder,
                               const std::string& path) {
  MessageShower shower(platform, screen, json, folder, path);
  BundleFacts facts;
  try {
    facts = ReadBundle(
        platform.files, path,
        [&](const std::string& entry, Message& m, const KludgeReader& kludges,
            const PacketFacts& packet) {
          shower.Show(m, kludges, packet, entry);
        },
        &platform.threads);
  } catch (const RunError& error) {
    return ReasonOf(error);
  }
  // The empty return keeps the caller from taking this for a failure; with JSON nothing is written
  // about it.
  if (facts.entries.empty() && !facts.why.empty()) {
    // Not read here: listed, and no failure.
    if (!json) screen.WriteRow("  not read: it " + Printable(facts.why));
    return "";
  }
  return BundleReason(facts);
}

}  // namespace msgscan
