// Writes the fuzzer's seed streams, made with the message writer, into the
// directory given as the argument.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "msgwrite/message_writer.h"

namespace {

std::string Message(const std::string& from, const std::string& to,
                    const std::string& subject, const std::string& text,
                    bool ending_zero = true) {
  msgwrite::StoredMessage m =
      msgwrite::MakeMessage(from, to, subject, "22 Dec 26  10:00:00", text);
  m.numbers[msgwrite::kOrigNode] = 1;
  m.numbers[msgwrite::kOrigNet] = 250;
  m.endingZero = ending_zero;
  return msgwrite::WriteMessage(m);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds DIR\n";
    return 2;
  }
  const std::string echo = msgwrite::EchomailText("TEST", "Hello", "2:250/1");
  const std::string net = msgwrite::NetmailText("Hi", "2:250/1", "2:250/2");
  const std::string one = Message("Sysop", "All", "Welcome", echo);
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
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i),
                      std::ios::binary);
    out << seeds[i];
  }
  return 0;
}
