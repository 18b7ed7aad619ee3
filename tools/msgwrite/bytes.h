#ifndef MSGWRITE_BYTES_H_
#define MSGWRITE_BYTES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace msgwrite {

// Little-endian words, as every format written here stores them.
inline void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// `field` in a zero-padded slot of `slot` bytes, cut to fit.
inline void PutSlot(std::string& out, std::string_view field, size_t slot) {
  const std::string_view kept = field.substr(0, slot);
  out.append(kept);
  out.append(slot - kept.size(), '\0');
}

}  // namespace msgwrite

#endif  // MSGWRITE_BYTES_H_
