// End-to-end: a packet of mail in flight, read where it lies as an area of
// its own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "log_check.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/packet_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using msgwrite::PackedMessage;
using msgwrite::PacketHeader;

PackedMessage Packed(const std::string& from, const std::string& subject,
                     const std::string& text) {
  PackedMessage m;
  m.orig_net = 5020;
  m.orig_node = 52;
  m.dest_net = 5020;
  m.dest_node = 1;
  m.from = from;
  m.to = "Sysop";
  m.subject = subject;
  m.text = text;
  return m;
}

// A packet's messages are reported as an area's, and its JSON lines name
// the packet's own addresses and date and each message's echo; its
// password is shown nowhere, and the packet and its folder are left as
// they were.
TEST(PacketEndToEnd, ReportAndJsonOfAPacket) {
  TempDir dir;
  PacketHeader h;
  h.orig = {2, 5020, 52, 0};
  h.dest = {2, 5020, 1, 0};
  h.password = "SeCrEt";
  PackedMessage echo = Packed(
      "Ann", "Echo", msgwrite::EchomailText("RU.TEST", "Hello\r", "2:5020/52"));
  PackedMessage net = Packed("\x88\xa2\xa0\xad", "Netmail",
                             "\x01INTL 2:5020/1 2:5020/52\r\x01"
                             "CHRS: CP866 2\r\x01"
                             "TOPT 3\rPrivate\r");
  dir.Write("in.PKT", msgwrite::WritePacket(h, {echo, net}));
  const std::string before = dir.Read("in.PKT");

  RunOptions report;
  report.dir = dir.path();
  report.args = {"in.PKT"};
  const RunResult run = RunProgram(report);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("==> in.PKT <=="), std::string::npos) << run.out;
  const std::string log = dir.Read(dir.Own("in.PKT"));
  EXPECT_EQ(CountRecordLines(log), 2) << log;
  EXPECT_NE(log.find("Ann               Sysop             22 Dec 26  10:00:00 "
                     "Echo"),
            std::string::npos)
      << log;

  RunOptions json = report;
  json.args = {"--json", "in.PKT"};
  const RunResult lines = RunProgram(json);
  ASSERT_EQ(lines.status, 0) << lines.err;
  const std::vector<nlohmann::json> objects = JsonLinesOf(lines.out);
  ASSERT_EQ(objects.size(), 2u) << lines.out;
  for (const nlohmann::json& o : objects) {
    EXPECT_EQ(o["base"], "pkt");
    EXPECT_EQ(o["packet"]["type"], "2+");
    EXPECT_EQ(o["packet"]["orig"], "2:5020/52");
    EXPECT_EQ(o["packet"]["dest"], "2:5020/1");
    EXPECT_EQ(o["packet"]["date_iso"], "2026-12-22T10:00:00");
  }
  EXPECT_EQ(objects[0]["echo"], "RU.TEST");
  EXPECT_EQ(objects[0]["orig"], "2:5020/52");
  EXPECT_TRUE(objects[1]["echo"].is_null());
  EXPECT_EQ(objects[1]["from"], "Иван");
  EXPECT_EQ(objects[1]["orig"], "2:5020/52");
  EXPECT_EQ(objects[1]["dest"], "2:5020/1.3");
  EXPECT_EQ(objects[1]["date_iso"], "2026-12-22T10:00:00");
  for (const std::string& out : {run.out, run.err, lines.out, lines.err, log}) {
    EXPECT_EQ(out.find("SeCrEt"), std::string::npos) << out;
  }
  EXPECT_EQ(dir.Read("in.PKT"), before);
  EXPECT_FALSE(dir.Exists("in.PKT.echolog"));
  EXPECT_FALSE(dir.Exists("echolog"));
}

// A message cut short by the packet's end is said once, the messages
// before it are reported, and the run says that something could not be
// read; a file that is no packet is the area's failure.
TEST(PacketEndToEnd, ACutMessageAndNoPacket) {
  TempDir dir;
  const std::string whole = msgwrite::WritePacket(
      PacketHeader(),
      {Packed("Ann", "one", "1\r"), Packed("Bob", "two", "2\r")});
  dir.Write("cut.pkt", whole.substr(0, whole.size() - 4));
  dir.Write("no.pkt", std::string(20, 'x'));
  RunOptions options;
  options.dir = dir.path();
  options.args = {"cut.pkt", "no.pkt"};
  const RunResult run = RunProgram(options);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("cut.pkt at byte"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("a message's text runs past the packet's end"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no.pkt at byte 0 is damaged: it is no packet of "
                         "type 2"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("cut.pkt"))), 1);
}

}  // namespace
}  // namespace msgscan::testing
