/*
 * Builds packets in memory with the msgwrite writer and checks that OpenPacket and PacketCounter
 * read back what was written. ReadAll drains a packet from a fake file into plain strings, which
 * the tests on headers, cuts and garbage compare with expected text. The stream test uses the same
 * strings as its reference, so a change to their layout must be made in its callback too. Files
 * that are no packet are expected to fail while being opened, before a message is asked for.
 */
#include "base/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "msgwrite/packet_writer.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using msgwrite::PackedMessage;
using msgwrite::PacketHeader;
using msgwrite::PacketKind;
using testing::FakeFileSystem;

std::string Shown(const Address& a) {
  // A zone is shown when it is known and a point when it is not 0: 2:5020/52.7 with both, 5020/52
  // for a packed message's header, which gives neither.
  std::string out = (a.zone ? std::to_string(*a.zone) + ":" : "") +
                    std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point) out += "." + std::to_string(a.point);
  return out;
}

PackedMessage Packed(std::string subject, std::string text) {
  PackedMessage m;
  m.orig_net = 5020;
  m.orig_node = 52;
  m.dest_net = 5020;
  m.dest_node = 1;
  m.attribute = 0x0001;  // private
  m.from = "Ann";
  m.to = "Bob";
  m.subject = std::move(subject);
  m.text = std::move(text);
  return m;
}

// A message as read: its fields, addresses of its header, text, or its
// damage.
struct Read {
  // After the date come the header's origin address and the flags in decimal, as in "Ann|Bob|Hi|22
  // Dec 26  10:00:00|5020/52|1".
  std::string fields;  // "from|to|subject|date", or the damage
  std::string text;
};

std::vector<Read> ReadAll(FakeFileSystem& files, PacketFacts* facts = nullptr) {
  std::unique_ptr<MessageBase> packet = OpenPacket(files, "in.pkt", facts);
  std::vector<Read> out;
  Message m;
  // Damage comes out of Next as a message like the others, so it takes a place in the result; the
  // call after it returns false and ends the loop.
  while (packet->Next(m)) {
    testing::TextCollector text;
    packet->ReadText(&text);
    if (m.damage.why) {
      out.push_back(
          {"damage at " + std::to_string(m.damage.at) + " " + m.damage.why,
           text.bytes});
      continue;
    }
    // The strings are copied because `m` is filled again by the next call.
    out.push_back({std::string(m.from) + "|" + std::string(m.to) + "|" +
                       std::string(m.subject) + "|" + std::string(m.date) +
                       "|" + (m.orig ? Shown(*m.orig) : "none") + "|" +
                       std::to_string(m.flags),
                   text.bytes});
  }
  packet->CheckUnchanged();
  packet->Close();
  return out;
}

// Each kind of header tells the packet's addresses and date; the password
// is never among what is told.
TEST(PacketTest, EveryHeaderType) {
  const struct {
    PacketKind kind;
    bool aux_net;
    PacketType type;
    const char* orig;
    const char* dest;
    bool dated;
  } table[] = {
      {PacketKind::k2, false, PacketType::k2, "2:5020/52", "2:5020/1", true},
      {PacketKind::k2Plus, false, PacketType::k2Plus, "2:5020/52.7", "2:5020/1",
       true},
      {PacketKind::k2Plus, true, PacketType::k2Plus, "2:5020/52.7", "2:5020/1",
       true},
      {PacketKind::k22, false, PacketType::k22, "2:5020/52.7", "2:5020/1",
       false},
  };
  for (const auto& row : table) {
    PacketHeader h;
    h.kind = row.kind;
    // With the auxiliary net the header's origin net is 0xFFFF and the real one, 5020, lies apart.
    // The reader puts it back because the origin has a point, 7, so both 2+ rows expect the same
    // address.
    h.aux_net = row.aux_net;
    h.orig = {2, 5020, 52, 7};
    h.dest = {2, 5020, 1, 0};
    h.password = "SECRET";
    FakeFileSystem files;
    files["in.pkt"].bytes =
        msgwrite::WritePacket(h, {Packed("Hi", "AREA:RU.TEST\rHello\r")});
    PacketFacts facts;
    const std::vector<Read> read = ReadAll(files, &facts);
    const std::string name = std::string(PacketTypeName(row.type)) +
                             (row.aux_net ? " with its auxiliary net" : "");
    EXPECT_EQ(facts.type, row.type) << name;
    EXPECT_EQ(Shown(facts.orig),
              row.kind == PacketKind::k2 ? "2:5020/52" : row.orig)
        << name;
    EXPECT_EQ(Shown(facts.dest), row.dest) << name;
    // This must stop the test on a mismatch, since the lines below look inside `made`.
    ASSERT_EQ(facts.made.has_value(), row.dated) << name;
    if (row.dated) {
      EXPECT_EQ(IsoDay(*facts.made), "2026-12-22") << name;
      EXPECT_EQ(facts.made->hour, 10) << name;
    }
    ASSERT_EQ(read.size(), 1u) << name;
    // The origin has no zone here though the packet's header has one: a packed message's own
    // header holds just nets and nodes.
    EXPECT_EQ(read[0].fields, "Ann|Bob|Hi|22 Dec 26  10:00:00|5020/52|1")
        << name;
    EXPECT_EQ(read[0].text, "AREA:RU.TEST\rHello\r") << name;
  }
}

// A message cut at any of its fields is that message's damage, said once,
// after the messages before it; two zero bytes, or the packet's end where
// a message would start, end the packet.
TEST(PacketTest, AMessageCutAtEachField) {
  PacketHeader h;
  const std::string first = msgwrite::WritePackedMessage(Packed("one", "1\r"));
  const std::string second = msgwrite::WritePackedMessage(Packed("two", "2\r"));
  const std::string whole = msgwrite::WritePacketHeader(h) + first + second;
  const size_t second_at = msgwrite::kPacketHeaderSize + first.size();
  // The cut moves a byte at a time from the second message's first byte to its end, so it falls
  // inside each field as well as between fields.
  for (size_t cut = second_at; cut <= whole.size(); ++cut) {
    FakeFileSystem files;
    files["in.pkt"].bytes = whole.substr(0, cut);
    const std::vector<Read> read = ReadAll(files);
    ASSERT_GE(read.size(), 1u) << cut;
    EXPECT_EQ(read[0].text, "1\r") << cut;
    // With 0 or 1 bytes left there is no whole type word, which the reader takes as the packet's
    // end and not as damage.
    if (cut < second_at + 2) {
      EXPECT_EQ(read.size(), 1u) << cut;  // nothing of it to read
      continue;
    }
    ASSERT_EQ(read.size(), 2u) << cut;
    if (cut == whole.size()) {
      EXPECT_EQ(read[1].text, "2\r") << cut;  // cut only before its end
      continue;
    }
    // The second message ends in three bytes of text: "2", the line end and the zero. Four bytes
    // short, the subject has lost its zero and the header is cut; three bytes short, the strings
    // are whole and the text is what is missing.
    const char* why = cut < second_at + whole.size() - second_at - 3
                          ? "is damaged: a message's header runs past the "
                            "packet's end"
                          : "is damaged: a message's text runs past the "
                            "packet's end";
    // The place told is where the damaged message starts, not where the packet was cut, so it is
    // the same for each cut.
    EXPECT_EQ(read[1].fields,
              "damage at " + std::to_string(second_at) + " " + why)
        << cut;
  }
  // Garbage where a message should start ends the packet there.
  FakeFileSystem files;
  // The length 6 is given because the bytes hold a zero, at which a plain literal would end. The
  // first two make a type word of 7, where 2 is needed.
  files["in.pkt"].bytes = msgwrite::WritePacketHeader(h) + first +
                          std::string("\x07\x00junk", 6) + second;
  const std::vector<Read> read = ReadAll(files);
  // The sound message after the garbage is not found: reading stops at the damage.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].fields, "damage at " + std::to_string(second_at) +
                                " is damaged: no packed message starts here");
}

// A file too short for a packet's header, or of another type, is no packet.
TEST(PacketTest, NoPacket) {
  // The first is a byte short of the 58-byte header. The other two are long enough but have a type
  // word, at byte 18, of 0 and of 1.
  for (const std::string& bytes :
       {std::string(57, '\0'), std::string(58, '\0'),
        std::string(18, '\0') + "\x01" + std::string(39, '\0')}) {
    FakeFileSystem files;
    files["in.pkt"].bytes = bytes;
    try {
      OpenPacket(files, "in.pkt");
      ADD_FAILURE() << bytes.size();
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, kDamagedFile);
      EXPECT_STREQ(e.about, "is damaged: it is no packet of type 2");
    }
  }
}

// Read as a stream, in pieces of any size, a packet's messages are the
// ones its file gives: fields, addresses, flags and what the kludges say.
TEST(PacketTest, AStreamGivesTheMessagesTheFileDoes) {
  PacketHeader h;
  h.orig = {2, 5020, 52, 0};
  // The literal is split after \x01 because the C of CHRS is a hex digit and would be taken into
  // the escape.
  PackedMessage echo = Packed("Echo",
                              "AREA:RU.TEST\r\x01"
                              "CHRS: CP866 2\rHi\r");
  // Both readers cut the name to 36 bytes, the stream even when it comes in one byte at a time.
  echo.from = std::string(40, 'f');  // longer than a name's slot
  PackedMessage net = Packed("Net", "\x01INTL 2:5020/1 2:5020/52\rHello\r");
  const std::string bytes = msgwrite::WritePacket(h, {echo, net, echo});
  FakeFileSystem files;
  files["in.pkt"].bytes = bytes;
  const std::vector<Read> from_file = ReadAll(files);
  // Pieces of one byte split the type words and fixed fields, which the counter must hold until
  // they are whole; the last size gives the packet in one call.
  for (size_t piece : {size_t{1}, size_t{7}, bytes.size()}) {
    std::vector<std::string> seen;
    PacketCounter counter(
        [&](Message& m, const KludgeReader& kludges, const PacketFacts& facts) {
          // The first six parts must match the fields ReadAll builds. What the kludges say and the
          // packet's origin follow them, as the file's reader does not give these here.
          seen.push_back(std::string(m.from) + "|" + std::string(m.to) + "|" +
                         std::string(m.subject) + "|" + std::string(m.date) +
                         "|" + (m.orig ? Shown(*m.orig) : "none") + "|" +
                         std::to_string(m.flags) + "|" +
                         kludges.addresses().area + "|" +
                         kludges.found().identifier + "|" + Shown(facts.orig));
        });
    for (size_t at = 0; at < bytes.size(); at += piece) {
      counter.Take(std::string_view(bytes).substr(at, piece));
    }
    const PacketSummary summary = counter.End();
    EXPECT_EQ(summary.messages, 3) << piece;
    ASSERT_EQ(seen.size(), from_file.size()) << piece;
    for (size_t i = 0; i < seen.size(); ++i) {
      // Compares just the front part that both readers share; the rest is checked below.
      EXPECT_EQ(seen[i].substr(0, from_file[i].fields.size()),
                from_file[i].fields)
          << piece << " " << i;
    }
    EXPECT_EQ(seen[0].substr(from_file[0].fields.size()),
              "|RU.TEST|CP866|2:5020/52")
        << piece;
    // The second message has neither an area nor a character set, so two empty parts stand before
    // the packet's origin.
    EXPECT_EQ(seen[1].substr(from_file[1].fields.size()), "|||2:5020/52")
        << piece;
  }
}

}  // namespace
}  // namespace msgscan
