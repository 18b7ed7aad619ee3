// End-to-end: the mail waiting in a BinkleyTerm-style outbound, read where
// it lies and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "msgwrite/bundle_writer.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/packet_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

constexpr long kHour = 3600;

// Writes `name` in `dir`, last changed `age` seconds ago.
void Aged(const TempDir& dir, const std::string& name, const std::string& bytes,
          long age) {
  std::filesystem::create_directories(
      std::filesystem::path(dir.Path(name)).parent_path());
  dir.Write(name, bytes);
  const struct timeval times[2] = {{std::time(nullptr) - age, 0},
                                   {std::time(nullptr) - age, 0}};
  ::utimes(dir.Path(name).c_str(), times);
}

// What the whole directory holds: each entry's path, bytes and time.
std::string Snapshot(const TempDir& dir) {
  std::string all;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir.path())) {
    struct stat st;
    ::lstat(entry.path().c_str(), &st);
    all += entry.path().string() + " " + std::to_string(st.st_mtime) + "\n";
  }
  for (const auto& [name, bytes] : dir.Files()) all += name + ":" + bytes;
  return all;
}

// An outbound for two links of zone 2 and one of zone 3, their bundles
// beside it, and a config that names it.
void MakeOutbound(const TempDir& dir) {
  Aged(dir, "out/139c0001.cut", std::string(100, 'p'), 2 * kHour);
  Aged(dir, "out/139c0001.flo",
       "^" + dir.Path("bundles/0000abcd.su0") + "\n#" +
           dir.Path("bundles/0000abcd.mo1") + "\n",
       kHour);
  Aged(dir, "bundles/0000abcd.su0", std::string(5000, 'z'), 40 * kHour);
  Aged(dir, "bundles/0000abcd.mo1", "", 10 * kHour);
  Aged(dir, "out/139c0001.bsy", "", 0);
  Aged(dir, "out/139c0002.pnt/00000003.hut", std::string(10, 'p'), 3 * kHour);
  Aged(dir, "out.003/03200001.out", std::string(20, 'p'), 5 * kHour);
  dir.Write("fido.conf",
            "Address 2:5020/52\nOutbound " + dir.Path("out") + "\n");
}

TEST(OutboundEndToEnd, WhatWaitsForEachLinkTouchingNothing) {
  TempDir dir;
  MakeOutbound(dir);
  const std::string before = Snapshot(dir);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--outbound", "--areas=fido.conf"};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("2:5020/1              1 100 B       1 4.9 KB      0"
                         "     1d 16h   busy\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2:5020/2.3            1 10 B"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("3:800/1               1 20 B"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("0000abcd.mo1, in " + dir.Path("out") +
                         "/139c0001.flo, is empty"),
            std::string::npos)
      << run.out;

  options.args = {"--outbound=" + dir.Path("out"), "--json"};
  const RunResult json = RunProgram(options);
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<nlohmann::json> links = JsonLinesOf(json.out);
  ASSERT_EQ(links.size(), 3u) << json.out;
  EXPECT_EQ(links[0]["link"], "2:5020/1");
  EXPECT_EQ(links[0]["files"]["bytes"], 5000);
  EXPECT_EQ(links[0]["busy"], true);
  EXPECT_GE(links[0]["waited_seconds"], 40 * kHour);
  EXPECT_EQ(links[2]["link"], "3:800/1");

  // From cron: nothing while all is younger, else the late links alone.
  options.args = {"-q", "--outbound=" + dir.Path("out"), "--older=2d"};
  const RunResult quiet = RunProgram(options);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  options.args = {"-q", "--outbound=" + dir.Path("out"), "--older=36h"};
  const RunResult late = RunProgram(options);
  EXPECT_EQ(late.status, 0);
  EXPECT_NE(late.out.find("2:5020/1 "), std::string::npos) << late.out;
  EXPECT_EQ(late.out.find("3:800/1"), std::string::npos) << late.out;
  EXPECT_EQ(Snapshot(dir), before);
}

// A flow file of binary bytes is said, the rest is read, and the status
// says that something could not be read.
TEST(OutboundEndToEnd, AGarbageFlowFileIsSaid) {
  TempDir dir;
  MakeOutbound(dir);
  Aged(dir, "out/00010002.flo", std::string("\x01\x02\x00\x7f", 4), 0);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--outbound=out"};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 65);
  EXPECT_EQ(run.err,
            "msgscan: out/00010002.flo: holds binary bytes, no flow file's "
            "lines\n");
  EXPECT_NE(run.out.find("2:5020/1 "), std::string::npos) << run.out;
}

// One command, from cron: the outbound's late links and the inbound's
// packets left untossed, both from the config, and nothing while all is
// young; the inbound is left as it was.
TEST(OutboundEndToEnd, TheOutboundAndTheInboundInOneCommand) {
  TempDir dir;
  MakeOutbound(dir);
  msgwrite::PacketHeader h;
  h.orig = {2, 5020, 7, 0};
  msgwrite::PackedMessage m;
  m.from = "Ann";
  m.text = "Hi\r";
  Aged(dir, "in/0000abcd.pkt", msgwrite::WritePacket(h, {m, m, m}), 50 * kHour);
  Aged(dir, "in/0000abce.bad", "junk, no packet", 60 * kHour);
  Aged(dir, "in/00001234.SU1",
       msgwrite::WriteZip({{"0000abcd.pkt", msgwrite::WritePacket(h, {m})},
                           {"0000abce.pkt", msgwrite::WritePacket(h, {m, m})}}),
       40 * kHour);
  Aged(dir, "in/00001234.mo2", "`\xea an ARJ, not read here", 40 * kHour);
  dir.Write("fido.conf", "Address 2:5020/52\nOutbound " + dir.Path("out") +
                             "\nInbound " + dir.Path("in") + "\n");
  const std::string before = Snapshot(dir);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", "--outbound", "--inbound", "--older=36h",
                  "--areas=fido.conf"};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 65);  // the file set aside is no packet: said
  EXPECT_EQ(run.err, "msgscan: " + dir.Path("in") +
                         "/0000abce.bad: is damaged: it is no packet of type "
                         "2\n");
  EXPECT_NE(run.out.find("Outbound "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nInbound " + dir.Path("in") + "\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("0000abcd.pkt    2:5020/7          2026-12-22  3"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("00001234.SU1    2:5020/7          2026-12-22  3"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("a bundle of 2 entries"), std::string::npos)
      << run.out;
  // A bundle of a format not read here is listed with the reason.
  EXPECT_NE(run.out.find("00001234.mo2: is no archive that can be read here"),
            std::string::npos)
      << run.out;
  options.args = {"-q", "--inbound=" + dir.Path("in"), "--older=3d"};
  const RunResult young = RunProgram(options);
  EXPECT_EQ(young.out, "");
  options.args = {"--inbound=" + dir.Path("in"), "--json"};
  const RunResult json = RunProgram(options);
  std::map<std::string, nlohmann::json> by_name;
  for (const nlohmann::json& object : JsonLinesOf(json.out)) {
    const std::string file = object["file"];
    by_name[file.substr(file.rfind('/') + 1)] = object;
  }
  const nlohmann::json& packet = by_name["0000abcd.pkt"];
  EXPECT_EQ(packet["kind"], "packet");
  EXPECT_EQ(packet["messages"], 3);
  EXPECT_EQ(packet["orig"], "2:5020/7");
  const nlohmann::json& bundle = by_name["00001234.SU1"];
  EXPECT_EQ(bundle["kind"], "bundle");
  ASSERT_EQ(bundle["entries"].size(), 2u);
  EXPECT_EQ(bundle["entries"][1]["name"], "0000abce.pkt");
  EXPECT_EQ(bundle["entries"][1]["messages"], 2);
  EXPECT_EQ(Snapshot(dir), before);
}

// --messages: under the listing, the messages of each packet and bundle, as
// report lines in each one's own charset under the echo they are for, or as
// JSON lines naming the file.
TEST(OutboundEndToEnd, TheMessagesOfThePackets) {
  TempDir dir;
  msgwrite::PacketHeader h;
  h.orig = {2, 5020, 7, 0};
  msgwrite::PackedMessage echo;
  echo.from = "Ann";
  echo.to = "All";
  echo.subject = "Echo";
  echo.text = msgwrite::EchomailText("RU.TEST", "Hi\r", "2:5020/7");
  msgwrite::PackedMessage net;
  net.from = "\x88\xa2\xa0\xad";  // Ivan, in CP866
  net.to = "Sysop";
  net.subject = "Netmail";
  net.text =
      "\x01"
      "CHRS: CP866 2\rPrivate\r";
  Aged(dir, "in/0000abcd.pkt", msgwrite::WritePacket(h, {echo, net}), kHour);
  Aged(dir, "out/139c0001.cut", msgwrite::WritePacket(h, {net}), kHour);
  const std::string bundle =
      msgwrite::WriteZip({{"0000000a.pkt", msgwrite::WritePacket(h, {net})},
                          {"0000000b.pkt", msgwrite::WritePacket(h, {echo})}});
  Aged(dir, "in/00001234.su0", bundle, kHour);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--outbound=out", "--inbound=in", "--messages"};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t in = run.out.find(
      "==> in/0000abcd.pkt <==\r\n  RU.TEST\r\n"
      "Ann               All");
  EXPECT_NE(in, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  netmail\r\nИван              Sysop", in),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("==> out/139c0001.cut <==\r\n  netmail\r\nИван"),
            std::string::npos)
      << run.out;
  // A bundle's messages, each of its entries named before its own.
  EXPECT_NE(run.out.find("==> in/00001234.su0 <==\r\n  in 0000000a.pkt:\r\n"
                         "  netmail\r\nИван"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  in 0000000b.pkt:\r\n  RU.TEST\r\nAnn"),
            std::string::npos)
      << run.out;
  // The outbound's own bundles are read, by any path that leads there; a
  // bundle elsewhere is only looked at; a packet cut short is said.
  Aged(dir, "out/00005678.mo0", bundle, kHour);
  Aged(dir, "elsewhere/00009999.mo0", bundle, kHour);
  Aged(dir, "out/139c0002.flo",
       "^" + dir.Path("elsewhere/../out/00005678.mo0") + "\n^" +
           dir.Path("elsewhere/00009999.mo0") + "\n",
       kHour);
  const std::string cut = msgwrite::WritePacket(h, {net});
  Aged(dir, "out/139c0003.hut", cut.substr(0, cut.size() - 8), kHour);
  options.args = {"--outbound=out", "--messages"};
  const RunResult out = RunProgram(options);
  EXPECT_EQ(out.status, 65) << out.err;
  EXPECT_NE(out.out.find("/out/00005678.mo0 <==\r\n  in 0000000a.pkt:\r\n"
                         "  netmail\r\nИван"),
            std::string::npos)
      << out.out;
  EXPECT_EQ(out.out.find("00009999.mo0 <=="), std::string::npos) << out.out;
  EXPECT_NE(out.err.find("out/139c0003.hut: message 1 at byte"),
            std::string::npos)
      << out.err;
  options.args = {"--inbound=in", "--messages", "--json"};
  const RunResult json = RunProgram(options);
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<nlohmann::json> objects = JsonLinesOf(json.out);
  // The bundle and the packet, then the bundle's messages, then the
  // packet's.
  ASSERT_EQ(objects.size(), 6u) << json.out;
  EXPECT_EQ(objects[0]["kind"], "bundle");
  EXPECT_EQ(objects[1]["kind"], "packet");
  EXPECT_EQ(objects[2]["file"], "in/00001234.su0");
  EXPECT_EQ(objects[2]["entry"], "0000000a.pkt");
  EXPECT_EQ(objects[2]["from"], "Иван");
  EXPECT_EQ(objects[3]["entry"], "0000000b.pkt");
  EXPECT_EQ(objects[3]["echo"], "RU.TEST");
  EXPECT_EQ(objects[4]["file"], "in/0000abcd.pkt");
  EXPECT_FALSE(objects[4].contains("entry"));
  EXPECT_EQ(objects[4]["echo"], "RU.TEST");
  EXPECT_EQ(objects[5]["from"], "Иван");
  EXPECT_EQ(objects[5]["charset_from"], "kludge");
  EXPECT_TRUE(objects[5]["echo"].is_null());
}

}  // namespace
}  // namespace msgscan::testing
