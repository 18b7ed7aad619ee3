#ifndef MSGSCAN_SOURCE_STORED_HEADER_H_
#define MSGSCAN_SOURCE_STORED_HEADER_H_

#include <string_view>

#include "source/message.h"

namespace msgscan {

// Cuts the header fields of a stored message out of `header`, its first
// bytes (kHeaderSize of them, fewer in a message cut short), as a scan of
// its slots reads them: each field up to its first zero byte within its
// slot, a slot cut short by the end of the message read as far as it goes,
// and the numeric fields as they stand. `message`'s views point into
// `header`. Returns false for no bytes at all: no message.
bool CutStoredHeader(std::string_view header, Message& message);

// The attribute word of a stored message's numeric fields (`numbers`, fewer
// than all in one cut short: 0), which holds its flags (MessageFlag).
uint16_t StoredAttribute(std::string_view numbers);

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_STORED_HEADER_H_
