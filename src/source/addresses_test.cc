#include "source/addresses.h"

#include <gtest/gtest.h>

#include <string>

namespace msgscan {
namespace {

// The numeric header fields with `zones`, nets, nodes and points of the
// origin and the destination, and the attribute word.
std::string Numbers(int orig_zone, int orig_net, int orig_node, int dest_zone,
                    int dest_net, int dest_node, uint16_t attribute,
                    int orig_point = 0, int dest_point = 0) {
  const uint16_t values[13] = {0,
                               static_cast<uint16_t>(dest_node),
                               static_cast<uint16_t>(orig_node),
                               0,
                               static_cast<uint16_t>(orig_net),
                               static_cast<uint16_t>(dest_net),
                               static_cast<uint16_t>(dest_zone),
                               static_cast<uint16_t>(orig_zone),
                               static_cast<uint16_t>(dest_point),
                               static_cast<uint16_t>(orig_point),
                               0,
                               attribute,
                               0};
  std::string bytes;
  for (uint16_t v : values) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  return bytes;
}

// The address as JSON writes it, or "null".
std::string Shown(const std::optional<Address>& a) {
  return a ? AddressText(*a) : "null";
}

// Netmail is from and to the header's nets and nodes, with the zones of
// INTL and the points of FMPT and TOPT, never of the header's four words
// after the nets (a tosser's date stamps); echomail is from its Origin
// line's address, else its MSGID's, and to no one address. A message with
// INTL, FMPT or TOPT, or in the node's netmail area, is netmail even with
// an Origin line; a net and a node of 0 are no address. A base's message
// has the addresses the base stores, zones and points included.
TEST(AddressesTest, FromAndTo) {
  // The words after the nets as one writer leaves them.
  const std::string stamped =
      Numbers(33659, 5020, 1042, 1988, 5020, 1, 0, 60813, 12000);
  const std::string zeros = Numbers(0, 0, 0, 0, 0, 0, 0);
  const Address point{2, 5030, 1997, 3};
  const Address uplink{2, 5030, 1, 0};
  const struct {
    const char* what;
    std::string numbers;
    const char *intl, *fmpt, *topt, *msgid, *origin;
    bool echomail;
    const char *orig, *dest;
    bool netmail_area = false;
    std::optional<std::pair<Address, Address>> base = {};
  } table[] = {
      {"netmail, date stamps in the unused words", stamped, "", "", "", "", "",
       false, "5020/1042", "5020/1"},
      {"netmail with INTL", stamped, "2:5020/1 2:5020/1042", "", "", "", "",
       false, "2:5020/1042", "2:5020/1"},
      {"netmail with INTL, FMPT and TOPT", stamped, "2:5020/1 2:5020/1042",
       "33", "4", "", "", false, "2:5020/1042.33", "2:5020/1.4"},
      {"netmail with a broken INTL", stamped, "2:5020/1", "", "", "", "", false,
       "5020/1042", "5020/1"},
      {"echomail from its Origin line", zeros, "", "", "", "2:5020/9 1a2b3c4d",
       "2:5020/1042.33@fidonet", true, "2:5020/1042.33", "null"},
      {"echomail with an Origin without a zone", zeros, "", "", "", "",
       "5020/1042", true, "5020/1042", "null"},
      {"echomail from its MSGID", zeros, "", "", "", "2:5020/9.1 1a2b3c4d",
       "not an address", true, "2:5020/9.1", "null"},
      {"echomail that says nothing", zeros, "", "", "", "", "", true, "null",
       "null"},
      {"netmail with INTL and TOPT and an Origin line", stamped,
       "2:5020/1 2:5020/1042", "", "4", "", "2:5020/1042", true, "2:5020/1042",
       "2:5020/1.4"},
      {"an Origin line in the node's netmail", stamped, "", "", "", "",
       "2:5020/1042", true, "5020/1042", "5020/1", true},
      {"netmail whose header has no addresses", zeros, "", "", "", "", "",
       false, "null", "null"},
      {"a short header", std::string("\x01", 1), "", "", "", "", "", false,
       "null", "null"},
      {"a base's echomail written at a point keeps its zone", "", "", "", "",
       "", "2:5030/1997.3", true, "2:5030/1997.3", "null", false,
       std::pair(point, uplink)},
      {"a base's echomail without an Origin line", "", "", "", "", "", "", true,
       "2:5030/1997.3", "null", false, std::pair(point, uplink)},
      {"a base's netmail from a point", "", "", "", "", "", "", false,
       "2:5030/1997.3", "2:5030/1", false, std::pair(point, uplink)},
      {"a base's netmail of no address", "", "", "", "", "", "", false, "null",
       "null", false, std::pair(Address{}, Address{})},
  };
  for (const auto& row : table) {
    AddressKludges kludges;
    kludges.intl = row.intl;
    kludges.fmpt = row.fmpt;
    kludges.topt = row.topt;
    kludges.msgid = row.msgid;
    kludges.origin = row.origin;
    kludges.echomail = row.echomail;
    Message m;
    m.numbers = row.numbers;
    if (row.base) {
      m.addressed = true;
      m.orig = row.base->first;
      m.dest = row.base->second;
    }
    const MessageAddresses a = AddressesOf(m, kludges, row.netmail_area);
    EXPECT_EQ(Shown(a.orig), row.orig) << row.what;
    EXPECT_EQ(Shown(a.dest), row.dest) << row.what;
  }
}

TEST(AddressesTest, TzutcOffsets) {
  const struct {
    const char* tzutc;
    std::optional<int> minutes;
  } table[] = {
      {"0300", 180}, {"+0300", 180},     {"-0500", -300}, {"-0030", -30},
      {"3", {}},     {"+25:00", {}},     {"03ab", {}},    {"", {}},
      {"1500", {}},  {"+1400", 14 * 60}, {"0060", {}},
  };
  for (const auto& row : table) {
    EXPECT_EQ(TzOffsetMinutes(row.tzutc), row.minutes) << row.tzutc;
  }
}

}  // namespace
}  // namespace msgscan
