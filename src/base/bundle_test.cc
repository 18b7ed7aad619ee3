#include "base/bundle.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"
#include "msgwrite/bundle_writer.h"
#include "msgwrite/packet_writer.h"

namespace msgscan {
namespace {

using testing::FakeFileSystem;

// Each test reads its bundles directly, and inflated on a thread ahead.
class BundleTest : public ::testing::TestWithParam<bool> {
 protected:
  BundleFacts Read(FakeFileSystem& files, const std::string& name) {
    return ReadBundle(files, name, nullptr,
                      GetParam() ? &PosixThreadStarter() : nullptr);
  }
};

std::string Packet(int messages, uint16_t node) {
  msgwrite::PacketHeader h;
  h.orig = {2, 5020, node, 0};
  std::vector<msgwrite::PackedMessage> packed(messages);
  for (msgwrite::PackedMessage& m : packed) {
    m.from = "Ann";
    m.text = std::string(3000, 't') + "\r";
  }
  return msgwrite::WritePacket(h, packed);
}

// A ZIP bundle's packets are counted as they inflate, entry by entry; an
// entry that is no packet says so; its names are only names.
TEST_P(BundleTest, AZipBundlesPackets) {
  FakeFileSystem files;
  files["b.su0"].bytes = msgwrite::WriteZip({{"0000abcd.pkt", Packet(3, 1)},
                                             {"../../etc/passwd", Packet(1, 2)},
                                             {"readme.txt", "no packet"}});
  const BundleFacts facts = Read(files, "b.su0");
  EXPECT_EQ(facts.why, "");
  ASSERT_EQ(facts.entries.size(), 3u);
  EXPECT_EQ(facts.entries[0].name, "0000abcd.pkt");
  EXPECT_TRUE(facts.entries[0].packet.packet);
  EXPECT_EQ(facts.entries[0].packet.messages, 3);
  EXPECT_EQ(facts.entries[0].packet.facts.orig.node, 1);
  EXPECT_EQ(facts.entries[1].name, "../../etc/passwd");
  EXPECT_EQ(facts.entries[1].packet.messages, 1);
  EXPECT_FALSE(facts.entries[2].packet.packet);
  EXPECT_EQ(facts.entries[2].packet.why,
            "is damaged: it is no packet of type 2");
  EXPECT_FALSE(files.Has("0000abcd.pkt"));  // nothing is unpacked
}

// A packet cut inside a bundle is that packet's damage; a bundle that is no
// archive (ARC, ARJ, garbage) or cut short says why; an entry that
// inflates past the bound ends there, in bounded time.
TEST_P(BundleTest, BadBundlesSayWhy) {
  FakeFileSystem files;
  const std::string packet = Packet(2, 1);
  files["cut.su0"].bytes =
      msgwrite::WriteZip({{"a.pkt", packet.substr(0, packet.size() - 100)}});
  BundleFacts facts = Read(files, "cut.su0");
  ASSERT_EQ(facts.entries.size(), 1u);
  EXPECT_EQ(facts.entries[0].packet.messages, 1);
  EXPECT_EQ(facts.entries[0].packet.damaged, 1);

  files["arc.mo0"].bytes = std::string("\x1a\x08garbage of an ARC", 19);
  facts = Read(files, "arc.mo0");
  EXPECT_TRUE(facts.entries.empty());
  EXPECT_NE(facts.why.find("is no archive that can be read here"),
            std::string::npos)
      << facts.why;

  const std::string zip = msgwrite::WriteZip({{"a.pkt", packet}});
  files["short.tu0"].bytes = zip.substr(0, zip.size() / 2);
  facts = Read(files, "short.tu0");
  EXPECT_FALSE(facts.why.empty() &&
               (facts.entries.empty() || facts.entries[0].why.empty()))
      << "a bundle cut short said nothing";

  files["bomb.we0"].bytes = msgwrite::WriteZip(
      {{"a.pkt", std::string(kMostInflated + (1 << 20), '\0')}});
  facts = Read(files, "bomb.we0");
  ASSERT_EQ(facts.entries.size(), 1u);
  EXPECT_EQ(facts.entries[0].why,
            "inflates to more than 64 MB: the rest is not read");
}

INSTANTIATE_TEST_SUITE_P(DirectlyAndAhead, BundleTest, ::testing::Bool());

}  // namespace
}  // namespace msgscan
