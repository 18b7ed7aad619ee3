/*
 * Cuts a word at its first slash, then peels the zone off the left part and the domain and point
 * off the right. ParseNumber checks each number, and one bad field rejects the whole word.
 */
#include "text/address.h"

#include "text/ascii.h"

namespace msgscan {

std::optional<Address> ParseAddress(std::string_view word) {
  const size_t slash = word.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  Address a;
  std::string_view net = word.substr(0, slash);
  if (const size_t colon = net.find(':'); colon != std::string_view::npos) {
    std::optional<int32_t> zone = ParseNumber(net.substr(0, colon));
    if (!zone) return std::nullopt;
    a.zone = *zone;
    net.remove_prefix(colon + 1);
  }
  std::string_view node = word.substr(slash + 1);
  node = node.substr(0, node.find('@'));
  std::string_view point;
  if (const size_t dot = node.find('.'); dot != std::string_view::npos) {
    point = node.substr(dot + 1);
    node = node.substr(0, dot);
  }
  std::optional<int32_t> n = ParseNumber(net);
  std::optional<int32_t> f = ParseNumber(node);
  if (!n || !f) return std::nullopt;
  a.net = *n;
  a.node = *f;
  // "5020/1042." has an empty point, which stays 0.
  if (!point.empty()) {
    std::optional<int32_t> p = ParseNumber(point);
    if (!p) return std::nullopt;
    a.point = *p;
  }
  return a;
}

}  // namespace msgscan
