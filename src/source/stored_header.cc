#include "source/stored_header.h"

#include "text/layout.h"

namespace msgscan {

namespace {

// The slot of `size` bytes at `at`, as far as `bytes` go, up to its first
// zero byte.
std::string_view Slot(std::string_view bytes, size_t at, size_t size) {
  if (at >= bytes.size()) return {};
  const std::string_view slot = bytes.substr(at, size);
  return slot.substr(0, slot.find('\0'));
}

}  // namespace

bool CutStoredHeader(std::string_view header, Message& message) {
  if (header.empty()) return false;
  message.from = Slot(header, kSenderAt, kSenderSlot);
  message.to = Slot(header, kAddresseeAt, kAddresseeSlot);
  message.subject = Slot(header, kSubjectAt, kSubjectSlot);
  message.date = Slot(header, kDateAt, kDateSlot);
  message.numbers = header.size() > static_cast<size_t>(kNumericFieldsAt)
                        ? header.substr(kNumericFieldsAt, kNumericFieldsSize)
                        : std::string_view();
  message.fields = 4;
  return true;
}

}  // namespace msgscan
