#include "node/outbound.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fakes.h"
#include "msgwrite/packet_writer.h"
#include "node/inbound.h"
#include "node/run_outbound.h"

namespace msgscan {
namespace {

using testing::FakeFileSystem;

constexpr int64_t kNow = 1798200000;
constexpr int64_t kHour = 3600;

// An outbound as a mailer and crashmail leave it: the main zone's folder,
// a point's folder, another zone's folder beside it, and bundles elsewhere
// that the flow files name.
// A folder `name` in `parent`, as its listing has it.
FakeFileSystem& Dir(FakeFileSystem& parent, const std::string& name) {
  parent[name].type = EntryType::kOther;
  return parent.Folder(name);
}

FakeFileSystem Outbound() {
  FakeFileSystem root;
  FakeFileSystem& out = Dir(root, "out");
  auto put = [](FakeFileSystem& folder, const std::string& name,
                const std::string& bytes, int64_t age) {
    folder[name].bytes = bytes;
    folder[name].modified = kNow - age;
  };
  // 2:5020/1: crash netmail, a hold packet, a flow file, a request, busy.
  put(out, "139C0001.CUT", std::string(100, 'p'), 2 * kHour);
  put(out, "139c0001.hut", std::string(50, 'p'), 50 * kHour);
  put(out, "139c0001.flo",
      "^/bundles/0000abcd.su0\r\n#/bundles/0000abcd.mo1\n~/bundles/old.we0\n"
      "/bundles/gone.th0\n/bundles\n0000abcd.tu0\n",
      kHour);
  put(out, "0000abcd.tu0", std::string(300, 'z'), kHour);
  put(root, "/bundles/0000abcd.su0", std::string(4000, 'z'), 30 * kHour);
  put(root, "/bundles/0000abcd.mo1", "", 10 * kHour);
  Dir(root, "/bundles");
  put(out, "139c0001.req", "FILES\n", 3 * kHour);
  put(out, "139c0001.bsy", "", 0);
  // 2:5020/1.3, a point, held.
  FakeFileSystem& points = Dir(out, "139c0001.pnt");
  put(points, "00000003.out", std::string(10, 'p'), 5 * kHour);
  put(points, "00000003.hld", "", 0);
  // Another zone: 3:800/1, from out.003; names that are no link's.
  FakeFileSystem& zone3 = Dir(root, "out.003");
  put(zone3, "03200001.dlo", "/bundles/0000abcd.su0\n", kHour);
  put(out, "README", "x", 0);
  put(out, "139c0001.xyz", "x", 0);
  return root;
}

std::string Shown(const Address& a) {
  std::string out = std::to_string(a.zone.value_or(-1)) + ":" +
                    std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point) out += "." + std::to_string(a.point);
  return out;
}

// Each link with what waits for it, by its names; what a flow file names
// that is gone, empty, sent or no file is said, not counted. A bundle in
// the outbound's own folder is for --messages to read; one elsewhere is
// only looked at.
TEST(OutboundTest, LinksAndWhatWaitsForThem) {
  FakeFileSystem root = Outbound();
  const OutboundView view = ReadOutbound(root, "out", 2);
  EXPECT_TRUE(view.unreadable.empty()) << view.unreadable[0];
  ASSERT_EQ(view.links.size(), 3u);
  const OutboundLink& node = view.links[0];
  EXPECT_EQ(Shown(node.address), "2:5020/1");
  EXPECT_EQ(node.netmail, 2);
  EXPECT_EQ(node.netmail_bytes, 150);
  EXPECT_EQ(node.files, 2);
  EXPECT_EQ(node.file_bytes, 4300);
  EXPECT_EQ(node.requests, 1);
  EXPECT_EQ(node.oldest, kNow - 50 * kHour);
  EXPECT_TRUE(node.busy);
  EXPECT_FALSE(node.held);
  std::string states;
  for (const OutboundItem& item : node.items) {
    if (item.kind != OutboundItem::Kind::kFile) continue;
    states += item.file + (item.prefix ? std::string(1, item.prefix) : "") +
              "=" + std::string(item.state.empty() ? "waits" : item.state) +
              (item.readable.empty() ? "" : "(" + item.readable + ")") + ";";
  }
  EXPECT_EQ(states,
            "/bundles/0000abcd.su0^=waits;/bundles/0000abcd.mo1#=empty;"
            "/bundles/old.we0~=already sent;/bundles/gone.th0=gone;"
            "/bundles=a folder;0000abcd.tu0=waits(out/0000abcd.tu0);");
  const OutboundLink& point = view.links[1];
  EXPECT_EQ(Shown(point.address), "2:5020/1.3");
  EXPECT_EQ(point.netmail, 1);
  EXPECT_TRUE(point.held);
  const OutboundLink& far = view.links[2];
  EXPECT_EQ(Shown(far.address), "3:800/1");
  EXPECT_EQ(far.files, 1);
  EXPECT_EQ(far.items[0].flavour, "direct");
}

// A flow file of binary bytes, of a line too long for a path, or too large
// for a flow file, is that file's reason; the rest is read.
TEST(OutboundTest, BadFlowFilesAreTheirOwnReason) {
  const struct {
    std::string bytes;
    const char* why;
  } table[] = {
      {std::string("\x7f\x00\x01garbage", 10), "holds binary bytes"},
      {std::string(5000, 'a') + "\n", "has a line longer"},
      {std::string(kMostFlowFile + 1, 'a'), "is larger than a flow file"},
  };
  for (const auto& row : table) {
    FakeFileSystem root;
    FakeFileSystem& out = Dir(root, "out");
    out["00010002.flo"].bytes = row.bytes;
    out["00010003.out"].bytes = "p";
    const OutboundView view = ReadOutbound(root, "out", 2);
    ASSERT_EQ(view.unreadable.size(), 1u) << row.why;
    EXPECT_NE(
        view.unreadable[0].find(std::string("out/00010002.flo: ") + row.why),
        std::string::npos)
        << view.unreadable[0];
    ASSERT_EQ(view.links.size(), 2u) << row.why;
    EXPECT_EQ(view.links[1].netmail, 1);
  }
}

// The table says each link's counts and the oldest's age; --older keeps
// only the links whose oldest mail has waited longer, and a quiet request
// that keeps none says nothing at all.
TEST(OutboundTest, WhatHasWaitedTooLong) {
  FakeFileSystem root = Outbound();
  const OutboundView view = ReadOutbound(root, "out", 2);
  const std::string all = OutboundText(view, "out", 2, {}, kNow);
  EXPECT_NE(all.find("2:5020/1              2 150 B       2 4.2 KB      1    "
                     " 2d 2h    busy\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("2:5020/1.3            1 10 B        0             0    "
                     " 5h       held\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("/bundles/gone.th0, in out/139c0001.flo, is gone"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("3 links: 3 netmail packets (160 B), 3 files (8.1 KB), 1 "
                     "request;\nthe oldest has waited 2d 2h.\n"),
            std::string::npos)
      << all;
  OutboundRequest older{.older = ParseDuration("36h"), .quiet = true};
  const std::string late = OutboundText(view, "out", 2, older, kNow);
  EXPECT_NE(late.find("2:5020/1 "), std::string::npos) << late;
  EXPECT_EQ(late.find("2:5020/1.3"), std::string::npos) << late;
  EXPECT_EQ(late.find("3:800/1"), std::string::npos) << late;
  older.older = ParseDuration("3d");
  EXPECT_EQ(OutboundText(view, "out", 2, older, kNow), "");
  older.quiet = false;
  EXPECT_NE(OutboundText(view, "out", 2, older, kNow)
                .find("No link's mail has waited longer than 3d."),
            std::string::npos);
}

TEST(OutboundTest, DurationsAndAges) {
  EXPECT_EQ(ParseDuration("36h"), 36 * kHour);
  EXPECT_EQ(ParseDuration("2d"), 48 * kHour);
  EXPECT_EQ(ParseDuration("1d12h30m"), 36 * kHour + 1800);
  EXPECT_EQ(ParseDuration("1w"), 7 * 24 * kHour);
  for (const char* bad : {"", "36", "h", "2x", "-1h", "1h2"}) {
    EXPECT_FALSE(ParseDuration(bad)) << bad;
  }
  EXPECT_EQ(AgeText(50 * kHour), "2d 2h");
  EXPECT_EQ(AgeText(48 * kHour), "2d");
  EXPECT_EQ(AgeText(5 * kHour + 720), "5h 12m");
  EXPECT_EQ(AgeText(2400), "40m");
  EXPECT_EQ(AgeText(30), "30s");
  EXPECT_EQ(AgeText(0), "0s");
}

}  // namespace
}  // namespace msgscan

namespace msgscan {
namespace {

// An outbound bundle that cannot be opened for its messages is said: one
// gone meanwhile (sent by the mailer) leaves the status as it was; one that
// cannot be read fails it.
TEST(OutboundTest, ABundleThatCannotBeReadForItsMessagesIsSaid) {
  const struct {
    int error;
    std::string said;
    int status;
  } rows[] = {
      {ENOENT, "out/0000abcd.su0: vanished while it was read", 0},
      {EIO, "out/0000abcd.su0: ", 65},
  };
  for (const auto& row : rows) {
    testing::FakePlatform fake;
    FakeFileSystem& out = Dir(fake.files, "out");
    out["139c0001.flo"].bytes = "^0000abcd.su0\n";
    out["0000abcd.su0"].bytes = "PK";
    // Read by its path, from the run's folder.
    fake.files["out/0000abcd.su0"].fail_open = row.error;
    Platform platform = fake.platform();
    const int status =
        RunOutbound(platform, OutboundRequest{.dir = "out", .messages = true});
    EXPECT_EQ(status, row.status) << fake.console.errors;
    EXPECT_NE(fake.console.errors.find("msgscan: " + row.said),
              std::string::npos)
        << fake.console.errors;
    EXPECT_NE(fake.console.output.find("==> out/0000abcd.su0 <=="),
              std::string::npos)
        << fake.console.output;
  }
}

// The inbound's untossed packets, read for their sender, date and
// messages; those set aside; bundles by name; nothing else.
TEST(InboundTest, PacketsSetAsideAndBundles) {
  FakeFileSystem root;
  FakeFileSystem& in = Dir(root, "in");
  msgwrite::PacketHeader h;
  h.orig = {2, 5020, 52, 0};
  msgwrite::PackedMessage m;
  m.from = "Ann";
  m.text = "Hi\r";
  const std::string packet = msgwrite::WritePacket(h, {m, m});
  in["0001abcd.pkt"].bytes = packet;
  in["0001abcd.pkt"].modified = kNow - 50 * kHour;
  in["0002abcd.bad"].bytes = packet.substr(0, packet.size() - 4);
  in["0002abcd.bad"].modified = kNow - kHour;
  in["0000FFFF.SU0"].bytes = "PK";
  in["0000FFFF.SU0"].modified = kNow - 2 * kHour;
  in["readme.txt"].bytes = "x";
  in["0003abcd.bad"].bytes = "no packet";
  in["0003abcd.bad"].modified = kNow;
  const std::vector<InboundFile> found = ReadInbound(root, "in");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].file, "in/0000FFFF.SU0");
  EXPECT_EQ(found[0].kind, InboundFile::Kind::kBundle);
  EXPECT_EQ(found[1].file, "in/0001abcd.pkt");
  EXPECT_EQ(found[1].messages, 2);
  EXPECT_EQ(Shown(*found[1].orig), "2:5020/52");
  EXPECT_TRUE(found[1].why.empty());
  EXPECT_TRUE(found[2].set_aside);
  EXPECT_EQ(found[2].damaged, 1);
  EXPECT_NE(found[2].why.find("text runs past"), std::string::npos);
  EXPECT_EQ(found[3].why, "is damaged: it is no packet of type 2");
  const std::string text = InboundText(found, "in", {}, kNow);
  EXPECT_NE(text.find("0001abcd.pkt    2:5020/52         2026-12-22  2     "
                      "148 B     2d 2h\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("0002abcd.bad"), std::string::npos) << text;
  EXPECT_NE(text.find("set aside"), std::string::npos) << text;
  EXPECT_NE(text.find("3 packets (3 messages), 1 bundle"), std::string::npos)
      << text;
  const OutboundRequest late{.older = ParseDuration("1d"), .quiet = true};
  const std::string old = InboundText(found, "in", late, kNow);
  EXPECT_NE(old.find("0001abcd.pkt"), std::string::npos) << old;
  EXPECT_EQ(old.find("0002abcd.bad"), std::string::npos) << old;
  EXPECT_TRUE(IsBundleName("0000ffff.mo9"));
  EXPECT_TRUE(IsBundleName("1234ABCD.TUA"));
  EXPECT_FALSE(IsBundleName("1234abcd.xx0"));
  EXPECT_FALSE(IsBundleName("1234abcg.su0"));
}

}  // namespace
}  // namespace msgscan
