#include "source/stored_header.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/layout.h"

namespace msgscan {

namespace {

constexpr size_t RoundUpToWord(size_t n) { return (n + 7) / 8 * 8; }

// The whole words a slot's scan reads stay in the header.
static_assert(kSenderAt + RoundUpToWord(kSenderSlot) <= kHeaderSize &&
              kAddresseeAt + RoundUpToWord(kAddresseeSlot) <= kHeaderSize &&
              kSubjectAt + RoundUpToWord(kSubjectSlot) <= kHeaderSize &&
              kDateAt + RoundUpToWord(kDateSlot) <= kHeaderSize);

// Where the first byte below 0x20 (the field's zero among them) lies among
// the first `reach` bytes at `at`, or `reach` when none does. It reads
// whole eight-byte words, as far as `reach` rounded up to eight, and adds
// them to `seen`.
[[gnu::always_inline]] inline size_t FirstBelowSpace(const char* at,
                                                     size_t reach,
                                                     uint64_t& seen) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  for (size_t word_at = 0; word_at < reach; word_at += 8) {
    uint64_t word;
    std::memcpy(&word, at + word_at, 8);
    seen |= word;
    if constexpr (std::endian::native == std::endian::big) {
      word = __builtin_bswap64(word);
    }
    // The lowest high bit set marks the first such byte.
    const uint64_t marks = (word - 0x20 * kOnes) & ~word & kHigh;
    if (marks != 0) {
      return std::min(reach, word_at + std::countr_zero(marks) / 8);
    }
  }
  return reach;
}

// The slot of `size` bytes at `at`, as far as `bytes` go, up to its first
// zero byte.
std::string_view Slot(std::string_view bytes, size_t at, size_t size) {
  if (at >= bytes.size()) return {};
  const std::string_view slot = bytes.substr(at, size);
  return slot.substr(0, slot.find('\0'));
}

// The same in a whole header, in one pass that also tells whether the
// field holds a byte below 0x20, and adds the words it read to `seen`: a
// byte from 0x80 on among them may be the field's.
[[gnu::always_inline]] inline std::string_view WholeSlot(
    std::string_view header, size_t at, size_t size, bool& plain,
    uint64_t& seen) {
  const char* slot = header.data() + at;
  const size_t first = FirstBelowSpace(slot, size, seen);
  if (first == size || slot[first] == '\0') {
    return std::string_view(slot, first);
  }
  plain = false;
  seen = ~uint64_t{0};  // the rest of the field is not looked at
  const void* zero = std::memchr(slot + first, '\0', size - first);
  return std::string_view(slot,
                          zero ? static_cast<const char*>(zero) - slot : size);
}

}  // namespace

bool CutStoredHeader(std::string_view header, Message& message) {
  if (header.empty()) return false;
  message.fields = 4;
  if (header.size() == static_cast<size_t>(kHeaderSize)) {
    bool plain = true;
    uint64_t seen = 0;
    message.from = WholeSlot(header, kSenderAt, kSenderSlot, plain, seen);
    message.to = WholeSlot(header, kAddresseeAt, kAddresseeSlot, plain, seen);
    message.subject = WholeSlot(header, kSubjectAt, kSubjectSlot, plain, seen);
    message.date = WholeSlot(header, kDateAt, kDateSlot, plain, seen);
    message.numbers = header.substr(kNumericFieldsAt, kNumericFieldsSize);
    message.header = header;
    message.plain = plain;
    message.ascii = (seen & 0x8080808080808080ull) == 0;
    return true;
  }
  message.from = Slot(header, kSenderAt, kSenderSlot);
  message.to = Slot(header, kAddresseeAt, kAddresseeSlot);
  message.subject = Slot(header, kSubjectAt, kSubjectSlot);
  message.date = Slot(header, kDateAt, kDateSlot);
  message.numbers = header.size() > static_cast<size_t>(kNumericFieldsAt)
                        ? header.substr(kNumericFieldsAt, kNumericFieldsSize)
                        : std::string_view();
  return true;
}

uint16_t StoredAttribute(std::string_view numbers) {
  const size_t at = NumberOffset(kAttribute);
  if (numbers.size() < at + 2) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(numbers[at]) |
                               static_cast<unsigned char>(numbers[at + 1])
                                   << 8);
}

}  // namespace msgscan
