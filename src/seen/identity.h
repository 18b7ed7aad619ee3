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
// order: the header's text fields, its numeric fields, then the text in
// pieces of any size.
//
// What readers and tossers change in a stored message is left out: of the
// numeric fields only the addresses count (not the times read, the cost,
// the reply links or the attributes), and of the text every line that
// starts with "SEEN-BY:", 0x01 "PATH:" or 0x01 "Via" is left out, with the
// line feeds before it. Lines end at 0x0D.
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
  // The next bytes of the text.
  void Feed(std::string_view bytes);
  // The message's identity.
  Identity End();

 private:
  // Bytes that can start a line that is left out; a line's first bytes
  // are held until they tell whether it is.
  static constexpr size_t kHeadSize = 8;

  void Add(const char* bytes, size_t n);
  // Takes the bytes of the line held, from `at` up to `end`, until the line
  // is known to count or not; returns where it stopped.
  const char* JudgeHeld(const char* at, const char* end);
  // The line feeds and first bytes held, which count.
  void KeepHeld();
  bool holding() const { return line_feeds_ > 0 || head_size_ > 0; }

  void* state_;  // the text's
  std::string header_;
  uint64_t header_hash_ = 0;
  bool header_done_ = false;
  bool line_start_ = true;  // the next byte fed starts a line
  bool skipping_ = false;   // in a line that is left out
  // The start of a line that the last piece ended in, not added yet: line
  // feeds, then the first bytes of what may be a line that is left out.
  size_t line_feeds_ = 0;
  char head_[kHeadSize];
  size_t head_size_ = 0;
};

}  // namespace msgscan

#endif  // MSGSCAN_SEEN_IDENTITY_H_
