#ifndef MSGSCAN_SEEN_IDENTITY_H_
#define MSGSCAN_SEEN_IDENTITY_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgscan {

// What makes a message the message it is, whatever its file is called: a
// 64-bit hash of its header's parts (`high`) and one of its text (`low`),
// both XXH3.
struct Identity {
  uint64_t high = 0;
  uint64_t low = 0;
  friend auto operator<=>(const Identity&, const Identity&) = default;
};

// Hashes one message after another from the parts the scan meets, in
// order: the header's text fields, its numeric fields, then the bytes of
// its text that count, in pieces of any size (the text pass tells which:
// every line but those that tossers change, LeftOutOfIdentity).
//
// What readers and tossers change in a stored message is left out: of the
// numeric fields only the addresses count (not the times read, the cost,
// the reply links or the attributes).
class IdentityHasher {
 public:
  IdentityHasher();
  ~IdentityHasher();
  IdentityHasher(const IdentityHasher&) = delete;
  IdentityHasher& operator=(const IdentityHasher&) = delete;

  // Starts the next message.
  void Begin();
  // A text field of the header: its bytes before the zero.
  void AddField(std::string_view field);
  // The numeric fields as stored (fewer bytes in a message cut short),
  // which end the header: its hash, the identity's high half, is known from
  // here on (header_hash).
  void AddNumbers(std::string_view numbers);
  uint64_t header_hash() const { return header_hash_; }
  // The next bytes of the text that count.
  void AddText(std::string_view bytes);
  // The message's identity.
  Identity End();

 private:
  void* state_;  // the text's
  std::string header_;
  uint64_t header_hash_ = 0;
  bool header_done_ = false;
};

}  // namespace msgscan

#endif  // MSGSCAN_SEEN_IDENTITY_H_
