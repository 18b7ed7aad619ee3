// Writes the example folder: fifteen stored messages of the kind a FidoNet
// node holds, made with the message writer.
//
//   make_example DIR
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "msgwrite/message_writer.h"

namespace {

using msgwrite::StoredMessage;

// A three-part address without a point; {2, 250, 12} gives "2:250/12".
struct Address {
  uint16_t zone, net, node;
  std::string text() const {
    return std::to_string(zone) + ":" + std::to_string(net) + "/" +
           std::to_string(node);
  }
};

// Fills the header's numbers from the two addresses; points, cost and reply links stay zero. For
// 2:250/12 as `orig` the zone is 2, the net 250 and the node 12. The addresses inside `text` are
// not touched, so the caller has to build the text with the same ones.
StoredMessage Make(const std::string& from, const std::string& to,
                   const std::string& subject, const std::string& date,
                   const Address& orig, const Address& dest,
                   const std::string& text) {
  StoredMessage m = msgwrite::MakeMessage(from, to, subject, date, text);
  m.numbers[msgwrite::kOrigZone] = orig.zone;
  m.numbers[msgwrite::kOrigNet] = orig.net;
  m.numbers[msgwrite::kOrigNode] = orig.node;
  m.numbers[msgwrite::kDestZone] = dest.zone;
  m.numbers[msgwrite::kDestNet] = dest.net;
  m.numbers[msgwrite::kDestNode] = dest.node;
  m.numbers[msgwrite::kAttribute] = 0x0100;  // local
  return m;
}

}  // namespace

// Returns 2 for wrong usage, 1 when a file cannot be written and 0 otherwise. DIR must already
// exist, as opening a file does not create its directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example DIR\n";
    return 2;
  }
  // Two nodes share net 2:250 and the others lie in other nets, two of them in other zones, so the
  // samples hold mail within a net and across zones.
  const Address hub{2, 250, 1};
  const Address bbs{2, 250, 12};
  const Address far{1, 261, 38};
  const Address ru{2, 5020, 52};
  const Address jp{3, 800, 1};
  // `from` goes into both the MSGID and the Origin line. Give it the address passed to Make as
  // `orig`, or the header and the text will name different senders.
  auto echo = [&](const std::string& area, const std::string& body,
                  const Address& from) {
    return msgwrite::EchomailText(area, body, from.text());
  };
  // The order here decides the file names: the first entry becomes 1.msg and the fourteenth
  // 14.msg, so an entry put in between renumbers those after it. Some literals are split after a
  // \x escape because the escape takes in every hex digit that follows: "\xe1" joined to "e aus"
  // would be read as one longer number. The long subject has 58 characters and fits the 72-byte
  // slot, so the file holds it whole.
  std::vector<StoredMessage> messages = {
      Make("Sysop", "All", "Welcome to FIDOTEST", "01 Dec 26  09:15:02", hub,
           hub,
           echo("FIDOTEST",
                "This area is for testing mail software.\rPost away.", hub)),
      Make("Jan Visser", "Sysop", "Re: Welcome to FIDOTEST",
           "01 Dec 26  11:40:27", bbs, hub,
           echo("FIDOTEST", "Thanks, testing my new tosser here.", bbs)),
      Make("J\x81rgen M\x81ller", "All",
           "Gr\x81\xe1"
           "e aus Hamburg",
           "02 Dec 26  18:03:55", far, hub,
           echo("FIDOTEST", "Hallo zusammen!", far)),
      Make("Fran\x87ois Dupont", "J\x81rgen M\x81ller",
           "Re: Gr\x81\xe1"
           "e aus Hamburg",
           "03 Dec 26  07:22:10", bbs, far,
           echo("FIDOTEST", "Salut J\x81rgen, bienvenue !", bbs)),
      Make("Jan Visser", "Sysop", "Points and routing", "04 Dec 26  21:47:38",
           bbs, hub,
           msgwrite::NetmailText("Could you set up a point for me?\r"
                                 "My boss node is 2:250/12.",
                                 bbs.text(), hub.text())),
      Make("Sysop", "Jan Visser", "", "05 Dec 26  08:00:00", hub, bbs,
           echo("FIDOTEST", "(no subject, on purpose)", hub)),
      Make("\x8f"
           "sa Sj\x94"
           "berg",
           "All", "A rather long subject line that does not fit in the column",
           "06 Dec 26  13:31:09", far, hub,
           echo("SYSOPS", "Long subjects are cut to the column width.", far)),
      Make("Area Manager", "All", "FIDOTEST rules, monthly posting",
           "07 Dec 26  00:00:01", hub, hub,
           echo("FIDOTEST", "1. Be nice.\r2. No binaries.\r3. Quote sparingly.",
                hub)),
      Make("Bob Smith", "Area Manager", "Re: FIDOTEST rules",
           "08 Dec 26  16:12:44", far, hub,
           echo("FIDOTEST", "What counts as sparingly?", far)),
      Make("Sysop", "Bob Smith", "Re: FIDOTEST rules", "08 Dec 26  19:05:30",
           hub, far, echo("FIDOTEST", "Three lines, more or less.", hub)),
      Make("Mailer Daemon", "Sysop", "Poll report", "09 Dec 26  03:00:00", hub,
           hub,
           msgwrite::NetmailText("Polled 2:250/12: 3 packets, 14 KB.",
                                 hub.text(), hub.text())),
      Make("A sender with a very long name", "Everybody in the echo",
           "Season's greetings", "22 Dec 26  12:00:00", bbs, hub,
           echo("FIDOTEST", "Happy holidays to all nodes and points!", bbs)),
      // Russian in CP866, as most of today's traffic is, said by a kludge.
      Make("\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2", "All",
           "Re: \xe2\xa5\xe1\xe2", "22 Dec 26  14:10:00", ru, hub,
           "\x01"
           "CHRS: CP866 2\r" +
               echo("RU.TEST", "\x8f\xe0\xa8\xa2\xa5\xe2!", ru)),
      // UTF-8 with no kludge at all, and a subject of double-width
      // characters.
      Make("\xe5\xb1\xb1\xe7\x94\xb0 \xe5\xa4\xaa\xe9\x83\x8e", "All",
           "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6"
           "\xe5\x90\x8d\xe3\x81\xa7\xe3\x81\x99\xe3\x81\xad\xe3\x80\x82"
           "\xe9\x95\xb7\xe3\x81\x84",
           "23 Dec 26  08:30:00", jp, hub,
           echo("FIDOTEST",
                "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81"
                "\xa1\xe3\x81\xaf",
                jp)),
  };
  // Written as the most used tosser writes: no zero byte after the text.
  StoredMessage unended =
      Make("Tosser Robot", "Sysop", "Stored without a zero byte",
           "23 Dec 26  09:00:00", hub, hub,
           msgwrite::NetmailText("The file ends where the text ends.",
                                 hub.text(), hub.text()));
  // WriteMessage then leaves out the final zero byte, and the text runs to the very end of the
  // file.
  unended.endingZero = false;
  // Added last, so it becomes 15.msg and the numbers of the others do not move.
  messages.push_back(unended);
  // Files are numbered from 1, so index 0 goes to 1.msg. A file of that name is replaced; other
  // files in the directory stay as they are.
  for (size_t i = 0; i < messages.size(); ++i) {
    std::string name =
        std::string(argv[1]) + "/" + std::to_string(i + 1) + ".msg";
    // Binary mode keeps the CR line ends and the 8-bit characters byte for byte on every platform.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << msgwrite::WriteMessage(messages[i]);
    // A failed open also leaves the stream in a failed state, so this one check covers it too. The
    // files written before stay in place.
    if (!out) {
      std::cerr << "make_example: cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}
