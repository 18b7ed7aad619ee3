// Writes the fuzzer's seed streams, made with the message writer, into the
// directory given as the argument; with --seen, the states that --new runs
// write (on the fakes), as the state fuzzer takes them.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fakes.h"
#include "msgwrite/message_writer.h"
#include "scan/run_scan.h"
#include "seen/seen_state.h"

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

// The state after --new runs over folders of 1, 3 and 40 messages (two of
// them the same), each as echoseen and as an unfinished commit.
int WriteStates(const std::string& dir) {
  int written = 0;
  for (int count : {1, 3, 40}) {
    msgscan::testing::FakePlatform fakes;
    for (int i = 1; i <= count; ++i) {
      const std::string text = msgwrite::EchomailText(
          "TEST", "Text " + std::to_string(i % 39), "2:250/1");
      fakes.files[std::to_string(i) + ".msg"].bytes =
          Message("Sender", "All", "Subject " + std::to_string(i % 39), text);
    }
    msgscan::Platform platform = fakes.platform();
    const msgscan::RunOptions options{.quiet = true, .new_only = true};
    if (msgscan::RunScanWith(platform, options) != 0) return 1;
    const std::string state = fakes.files[msgscan::kSeenName].bytes;
    for (char how : {'\x00', '\x01'}) {
      std::ofstream(dir + "/seen-" + std::to_string(written++),
                    std::ios::binary)
          << how << state;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--seen")
    return WriteStates(argv[2]);
  if (argc != 2) {
    std::cerr << "usage: make_seeds [--seen] DIR\n";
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
