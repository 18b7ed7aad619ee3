#ifndef MSGSCAN_SOURCE_ADDRESSES_H_
#define MSGSCAN_SOURCE_ADDRESSES_H_

#include <optional>
#include <string>

#include "source/message.h"
#include "text/address.h"
#include "text/address_kludges.h"

namespace msgscan {

// Who a message is from and to, once its text is read (`kludges`).
//
// Echomail is from the address of its last Origin line, else of its MSGID,
// else (a base's message) the origin the base stores, and to no one
// address. Netmail is from and to the addresses a base stores, or for a
// stored message the header's nets and nodes (`numbers`), with the zones
// of INTL and the points of FMPT and TOPT. The header's four words after
// the nets are never read as zones or points: writers keep their own
// things there (date stamps). A message of the node's netmail (`netmail`),
// or with INTL, FMPT or TOPT, is netmail even with an Origin line, as
// editors write them. A net and a node of 0 are no address.
struct MessageAddresses {
  std::optional<Address> orig;
  std::optional<Address> dest;
};
MessageAddresses AddressesOf(const Message& message,
                             const AddressKludges& kludges, bool netmail);

// The minutes east of UTC that a TZUTC kludge's value says ("0300",
// "+0300", "-0500"); none when it is malformed.
std::optional<int> TzOffsetMinutes(std::string_view tzutc);

// "zone:net/node.point", without "zone:" where it is not known and without
// ".point" for none.
std::string AddressText(const Address& address);

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_ADDRESSES_H_
