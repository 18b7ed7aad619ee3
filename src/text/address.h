#ifndef MSGSCAN_TEXT_ADDRESS_H_
#define MSGSCAN_TEXT_ADDRESS_H_

#include <optional>
#include <string_view>

namespace msgscan {

// A FidoNet address: "zone:net/node.point", the zone where it is known and
// the point where there is one.
struct Address {
  std::optional<int> zone;
  int net = 0, node = 0;
  int point = 0;
};

// The address of a word such as "2:5020/1042.33@fidonet" or "5020/1042",
// or none.
std::optional<Address> ParseAddress(std::string_view word);

}  // namespace msgscan

#endif  // MSGSCAN_TEXT_ADDRESS_H_
