/*
 * Works out a message's two addresses from its kludges and its stored or header fields.
 * AddressesOf first settles whether the message is echomail, which yields an origin alone, or
 * netmail, which goes through HeaderNets unless the stored addresses can be taken whole. The other
 * public functions turn a time zone text into minutes and an address into text.
 */
#include "source/addresses.h"

#include <array>

#include "text/ascii.h"
#include "text/layout.h"

namespace msgscan {

namespace {

// Reads two bytes, low byte first: 0x9C 0x13 gives 0x139C, or 5020. A field past the end reads as
// 0.
uint16_t NumberAt(std::string_view numbers, HeaderNumber index) {
  const size_t at = NumberOffset(index);
  if (at + 2 > numbers.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(numbers[at]) |
                               static_cast<unsigned char>(numbers[at + 1])
                                   << 8);
}

// The point a FMPT or TOPT kludge gives; 0 for none.
int PointOf(const std::string& kludge) {
  std::array<std::string_view, 1> words;
  if (SplitWords(kludge, words) == 0) return 0;
  return ParseNumber(words[0]).value_or(0);
}

bool IsNone(const Address& a) { return a.net == 0 && a.node == 0; }

// The nets and nodes of a message's own header, with no zone or point: a
// stored message's numeric fields, or a packed message's header words;
// none for a header cut short.
std::optional<MessageAddresses> HeaderNets(const Message& m) {
  if (m.addressed) {
    // A side the message lacks becomes a default Address, whose zero net and node AddressesOf
    // later drops.
    const Address none;
    const Address& orig = m.orig.value_or(none);
    const Address& dest = m.dest.value_or(none);
    return MessageAddresses{Address{std::nullopt, orig.net, orig.node, 0},
                            Address{std::nullopt, dest.net, dest.node, 0}};
  }
  const std::string_view n = m.numbers;
  if (n.size() < static_cast<size_t>(kNumericFieldsSize)) return std::nullopt;
  return MessageAddresses{
      Address{std::nullopt, NumberAt(n, kOrigNet), NumberAt(n, kOrigNode), 0},
      Address{std::nullopt, NumberAt(n, kDestNet), NumberAt(n, kDestNode), 0}};
}

}  // namespace

MessageAddresses AddressesOf(const Message& m, const AddressKludges& kludges,
                             bool netmail) {
  MessageAddresses a;
  const bool echomail = kludges.echomail && !netmail && kludges.intl.empty() &&
                        kludges.fmpt.empty() && kludges.topt.empty();
  if (echomail) {
    a.orig = ParseAddress(kludges.origin);
    if (!a.orig) {
      std::array<std::string_view, 1> msgid;
      if (SplitWords(kludges.msgid, msgid) >= 1) {
        a.orig = ParseAddress(msgid[0]);
      }
    }
    // The stored origin is the last resort, tried only after both the Origin line and the MSGID
    // gave no address.
    if (!a.orig && m.addressed && m.orig && !IsNone(*m.orig)) a.orig = m.orig;
    return a;
  }
  // Stored addresses are taken whole unless their zones are in kludges; then HeaderNets keeps just
  // net and node, and the kludges below supply the rest.
  if (m.addressed && !m.zones_in_kludges) {
    a.orig = m.orig;
    a.dest = m.dest;
  } else if (std::optional<MessageAddresses> nets = HeaderNets(m)) {
    a = *nets;
    // HeaderNets fills both sides or returns nothing, so both can be dereferenced here.
    a.orig->point = PointOf(kludges.fmpt);
    a.dest->point = PointOf(kludges.topt);
    std::array<std::string_view, 2> intl;
    if (SplitWords(kludges.intl, intl) == 2) {
      // INTL names the destination first, and only its zones are used: net and node stay the
      // header's.
      if (std::optional<Address> d = ParseAddress(intl[0])) {
        a.dest->zone = d->zone;
      }
      if (std::optional<Address> o = ParseAddress(intl[1])) {
        a.orig->zone = o->zone;
      }
    }
  }
  // Runs last, so that a zone or point added to 0/0 does not make it an address.
  for (std::optional<Address>* each : {&a.orig, &a.dest}) {
    if (*each && IsNone(**each)) each->reset();
  }
  return a;
}

std::optional<int> TzOffsetMinutes(std::string_view tzutc) {
  bool negative = false;
  if (!tzutc.empty() && (tzutc[0] == '+' || tzutc[0] == '-')) {
    negative = tzutc[0] == '-';
    tzutc.remove_prefix(1);
  }
  // Exactly four characters must follow the sign, two for hours and two for minutes: "-0530" gives
  // 5 * 60 + 30 = 330, returned as -330.
  if (tzutc.size() != 4) return std::nullopt;
  std::optional<int32_t> hours = ParseNumber(tzutc.substr(0, 2));
  std::optional<int32_t> minutes = ParseNumber(tzutc.substr(2));
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int offset = *hours * 60 + *minutes;
  return negative ? -offset : offset;
}

std::string AddressText(const Address& a) {
  std::string out;
  if (a.zone) out += std::to_string(*a.zone) + ":";
  out += std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point > 0) out += "." + std::to_string(a.point);
  return out;
}

}  // namespace msgscan
