// Writes the example folder: a dozen stored messages of the kind a FidoNet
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

struct Address {
  uint16_t zone, net, node;
  std::string text() const {
    return std::to_string(zone) + ":" + std::to_string(net) + "/" +
           std::to_string(node);
  }
};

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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example DIR\n";
    return 2;
  }
  const Address hub{2, 250, 1};
  const Address bbs{2, 250, 12};
  const Address far{1, 261, 38};
  auto echo = [&](const std::string& area, const std::string& body,
                  const Address& from) {
    return msgwrite::EchomailText(area, body, from.text());
  };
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
  };
  for (size_t i = 0; i < messages.size(); ++i) {
    std::string name =
        std::string(argv[1]) + "/" + std::to_string(i + 1) + ".msg";
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << msgwrite::WriteMessage(messages[i]);
    if (!out) {
      std::cerr << "make_example: cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}
