// Writes the fuzzer's seed streams, made with the message writer, into the
// directory given as the argument; with --seen, the states that --new runs
// write (on the fakes), as the state fuzzer takes them; with --config, node
// configs for the config fuzzer.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fakes.h"
#include "msgwrite/jam_writer.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/packet_writer.h"
#include "msgwrite/squish_writer.h"
#include "scan/run_scan.h"
#include "seen/seen_state.h"

namespace {

// Builds one stored message in memory. The date is fixed, so the same arguments describe the same
// message on every run. The result is a plain byte string, so callers can join several or cut one
// short to shape a stream.
std::string Message(const std::string& from, const std::string& to,
                    const std::string& subject, const std::string& text,
                    bool ending_zero = true) {
  msgwrite::StoredMessage m =
      msgwrite::MakeMessage(from, to, subject, "22 Dec 26  10:00:00", text);
  // These match the 2:250/1 that WriteStates and main pass as the sender's address when they make
  // the text, so header and text agree on the origin.
  m.numbers[msgwrite::kOrigNode] = 1;
  m.numbers[msgwrite::kOrigNet] = 250;
  // Passing false asks for a message whose text lacks its closing zero; main does so for the long
  // text and for the first half of its last seed.
  m.endingZero = ending_zero;
  return msgwrite::WriteMessage(m);
}

}  // namespace

// The state after --new runs over folders of 1, 3 and 40 messages (two of
// them the same), each as echoseen and as an unfinished commit.
int WriteStates(const std::string& dir) {
  int written = 0;
  for (int count : {1, 3, 40}) {
    // Made anew for each count, so a run never starts from the state that the run before it left.
    msgscan::testing::FakePlatform fakes;
    for (int i = 1; i <= count; ++i) {
      // The remainder makes the repeat: with 40 messages, 1 and 40 both give 1, so they share
      // subject and text, while 39 gives 0. Counts 1 and 3 stay below 39 and hold no repeat.
      const std::string text = msgwrite::EchomailText(
          "TEST", "Text " + std::to_string(i % 39), "2:250/1");
      fakes.files[std::to_string(i) + ".msg"].bytes =
          Message("Sender", "All", "Subject " + std::to_string(i % 39), text);
    }
    msgscan::Platform platform = fakes.platform();
    const msgscan::RunOptions options{.quiet = true, .new_only = true};
    // A failed run ends the program with 1 before its state is read, so no seed comes from a scan
    // that did not succeed.
    if (msgscan::RunScanWith(platform, options) != 0) return 1;
    const std::string state = fakes.files[msgscan::kSeenName].bytes;
    // One leading byte goes before the same state, so each count gives two files: seen-0 and
    // seen-1 for 1 message, up to seen-4 and seen-5 for 40.
    for (char how : {'\x00', '\x01'}) {
      std::ofstream(dir + "/seen-" + std::to_string(written++),
                    std::ios::binary)
          << how << state;
    }
  }
  return 0;
}

// Configs as nodes write them, with the files they include after a line
// "#file", as the config fuzzer takes them.
int WriteConfigs(const std::string& dir) {
  // The fuzzer picks an included file by a hash of its path, so the order of the pieces after
  // "#file" need not follow the include names. Only /fido/config always means the first piece,
  // which is what makes the include in the second seed a true loop.
  const std::vector<std::string> configs = {
      // A node's main config, with its variables, conditions and areas.
      "# Main config of 2:5020/1042\n"
      "set BASE=/var/spool/fido\n"
      "Sysop Ivan Petrov\n"
      "Address 2:5020/1042\n"
      "if [OS]==UNIX\n"
      "  set MAIL=[BASE]/msgbase\n"
      "elseif [OS]=~DOS*\n"
      "  set MAIL=c:\\fido\\msgbase\n"
      "else\n"
      "  set MAIL=/tmp\n"
      "endif\n"
      "NetmailArea NetmailArea [MAIL]/netmail -b msg\n"
      "BadArea BadArea [MAIL]/bad -b msg\n"
      "DupeArea DupeArea [MAIL]/dupe -b msg\n"
      "EchoAreaDefaults -b squish -dupeCheck move\n"
      "EchoArea RU.FIDONET.TODAY [MAIL]/ru.fidonet.today -d \"Today\"\n"
      "EchoArea SU.GENERAL [MAIL]/su.general -b jam\n"
      "EchoAreaDefaults OFF\n"
      "EchoArea PVT.TEST [MAIL]/pvt.test -b Msg -a 2:5020/1042.1\n"
      "EchoArea R50.SYSOP passthrough\n"
      "EchoArea RU.PASS [MAIL]/ru.pass -pass\n"
      "LocalArea LOCAL.NOTES [MAIL]/local \\\n"
      "  -b msg\n"
      "include areas.cfg\n"
      "#file\n"
      "commentChar ;\n"
      "; areas of the local net\n"
      "ifdef MAIL\n"
      "EchoArea N5020.LOCAL [MAIL]/n5020.local ; here\n"
      "endif\n"
      "ifndef NOPE\n"
      "include [HOME]/more.cfg\n"
      "endif\n"
      "#file\n"
      "EchoArea RU.LINUX /srv/echo/ru.linux -b MSG\n"
      "EchoArea BAD.LINE\n"
      "EchoArea `echo x` /x\n",
      // An include loop, an unclosed if, a condition on the environment.
      "include /fido/config\n"
      "if not [FIDO]!=/x\n"
      "EchoArea A /a\n",
      // What a tosser leaves: keywords in any case, CR LF, long lines.
      "ECHOAREA   Mixed.Case\t/srv/a   -B Msg\r\n"
      "echoarea " +
          std::string(300, 'x') +
          " /srv/x\r\n"
          "set A=[B]\nset B=[A]\nEchoArea [B] /b\n",
  };
  int written = 0;
  for (const std::string& config : configs) {
    // Binary mode keeps the CR LF and bare LF endings as they are written above on every platform.
    std::ofstream(dir + "/config-" + std::to_string(written++),
                  std::ios::binary)
        << config;
  }
  return 0;
}

// Bases as the base fuzzers take them: each file but the last after its
// length.
int WriteBases(const std::string& dir, bool jam) {
  msgwrite::BaseMessage net;
  net.from = "Ivan";
  net.to = "Sysop";
  net.subject = "Hi";
  net.orig = "2:5020/1042.33";
  net.dest = "2:451/11";
  net.seconds = 1798200000;
  // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day in the low
  // five bits: 46, 12 and 25 give 23552 + 384 + 25 = 23961. It is the same day as `seconds` and as
  // the echo's date_text.
  net.dos_date = (46 << 9) | (12 << 5) | 25;
  net.kludges = {"MSGID: 2:5020/1042.33 1a2b3c4d", "CHRS: CP866 2",
                 "TZUTC: 0300"};
  net.text = "Hello\r";
  // A copy, so the kludges, MSGID among them, are shared with `net`; only what differs in an echo
  // is set below.
  msgwrite::BaseMessage echo = net;
  echo.dest.clear();
  echo.date_text = "25 Dec 26  12:00:00";
  echo.seen_by = {"5020/1"};
  echo.path = {"5020/1"};
  echo.text = "Hi\r * Origin: x (2:5020/1)\rSEEN-BY: 5020/1\r";
  msgwrite::BaseMessage gone = net;
  gone.deleted = true;
  // An empty base, a single message, a deleted one between two live ones, and the same message
  // repeated.
  const std::vector<std::vector<msgwrite::BaseMessage>> bases = {
      {}, {net}, {net, gone, echo}, {echo, echo, echo, net}};
  int written = 0;
  for (const auto& messages : bases) {
    std::vector<std::string> parts;
    if (jam) {
      const msgwrite::JamFiles f = msgwrite::WriteJam(messages, 7, 3);
      // The order must be that of the endings in jam_fuzzer.cc, since FuzzBase tells the files
      // apart only by their place in the input.
      parts = {f.jhr, f.jdt, f.jdx};
    } else {
      const msgwrite::SquishFiles f = msgwrite::WriteSquish(messages, 8);
      parts = {f.sqd, f.sqi};
    }
    std::string seed;
    for (size_t i = 0; i < parts.size(); ++i) {
      // The last file takes all the bytes that remain, so it gets no length.
      if (i + 1 < parts.size()) {
        // The low byte goes first, as FuzzBase reads it: a size of 1500 (0x5DC) becomes DC 05 00
        // 00. The cast keeps just the low eight bits of each shift.
        for (int k = 0; k < 4; ++k) {
          seed += static_cast<char>(parts[i].size() >> (8 * k));
        }
      }
      seed += parts[i];
    }
    std::ofstream(dir + "/base-" + std::to_string(written++), std::ios::binary)
        << seed;
  }
  return 0;
}

// Packets of every header type, the packet writer's, into `dir`.
int WritePackets(const std::string& dir) {
  msgwrite::PackedMessage net;
  net.orig_net = 5020;
  net.orig_node = 1042;
  net.dest_net = 451;
  net.dest_node = 11;
  net.from = "Ivan";
  net.to = "Sysop";
  net.subject = "Hi";
  net.text = msgwrite::NetmailText("Hello", "2:5020/1042", "2:451/11");
  // The echo keeps the addresses and names of `net`; only its text is made differently.
  msgwrite::PackedMessage echo = net;
  echo.text = msgwrite::EchomailText("TEST", "Hello", "2:5020/1042");
  int written = 0;
  for (msgwrite::PacketKind kind :
       {msgwrite::PacketKind::k2, msgwrite::PacketKind::k2Plus,
        msgwrite::PacketKind::k22}) {
    msgwrite::PacketHeader header;
    header.kind = kind;
    header.orig = {2, 5020, 1042, 33};
    // Set for this one kind; the other two leave it false.
    header.aux_net = kind == msgwrite::PacketKind::k2Plus;
    // Each kind is written once empty and once with three messages, giving packet-0 to packet-5. A
    // packet is a single file, so no length goes before it.
    for (const auto& messages :
         std::vector<std::vector<msgwrite::PackedMessage>>{
             {}, {net}, {net, echo, echo}}) {
      std::ofstream(dir + "/packet-" + std::to_string(written++),
                    std::ios::binary)
          << msgwrite::WritePacket(header, messages);
    }
  }
  return 0;
}

// An option counts only when a directory follows it. Three arguments with an unknown option fall
// through to the usage text and exit code 2, and a single argument is the directory for the
// message streams.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--packet")
    return WritePackets(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--jam")
    return WriteBases(argv[2], true);
  if (argc == 3 && std::string(argv[1]) == "--squish")
    return WriteBases(argv[2], false);
  if (argc == 3 && std::string(argv[1]) == "--seen")
    return WriteStates(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--config")
    return WriteConfigs(argv[2]);
  if (argc != 2) {
    std::cerr << "usage: make_seeds [--seen | --config | --jam | --squish | "
                 "--packet] DIR\n";
    return 2;
  }
  const std::string echo = msgwrite::EchomailText("TEST", "Hello", "2:250/1");
  const std::string net = msgwrite::NetmailText("Hi", "2:250/1", "2:250/2");
  const std::string one = Message("Sysop", "All", "Welcome", echo);
  // Besides whole messages there are empty and full-width fields, control bytes, a message cut at
  // 100 bytes, and 600 zeros. The literals are split after "\x01" because a hex escape takes every
  // hex digit after it, and the C of CHRS would be read as one. "\x01PATH" needs no split, as P is
  // not a hex digit.
  std::vector<std::string> seeds = {
      "",
      one,
      one + Message("Joe", "Sysop", "Re: Welcome", net) + one,
      Message("", "", "", ""),
      Message(std::string(36, 'F'), std::string(36, 'T'), std::string(72, 'S'),
              "x"),
      Message("Ctl\x1b[2J", "\x0c\x1a", "\x1b]0;x\x07", "\x01PATH: 1/1\r"),
      one.substr(0, 100),
      Message("Long", "All", "text", std::string(9000, 'x'), false),
      std::string(600, '\0'),
      Message("\x88\xa2\xa0\xad", "All", "Re: \xe2\xa5\xe1\xe2",
              "\x01"
              "CHRS: CP866 2\r\n\x01"
              "CODEPAGE: 866\rHi\r",
              false) +
          Message("J\xc3\xbcrgen", "All", "\xe6\x97\xa5\xe6\x9c\xac",
                  "\x01"
                  "CHARSET: UTF-8\r\x01"
                  "CHRS: IBMPC 2\r"),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    // The directory must already exist, as std::ofstream creates files but not directories. Names
    // follow the place in the list, so a seed added in the middle renames those after it.
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i),
                      std::ios::binary);
    out << seeds[i];
  }
  return 0;
}
