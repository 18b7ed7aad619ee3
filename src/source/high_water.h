#ifndef MSGSCAN_SOURCE_HIGH_WATER_H_
#define MSGSCAN_SOURCE_HIGH_WATER_H_

#include <string_view>

namespace msgscan {

// Tossers keep a high-water mark in the first message of an area, and
// message editors hide it: it is no message. A record is one when it comes
// from the folder's first file, which is 1.msg, its subject is one of the
// known marks ("HighWater mark", "High wadda' mark", in any case) or its
// sender is the message-base library's ("-=|smapi internal|=-"), and its
// text holds nothing but kludge lines and blanks.

// Whether the record of the folder's first file `name` may be a mark, to be
// told once its fields and text are read.
bool MayBeHighWaterMark(std::string_view name);

// Whether a record that may be one (MayBeHighWaterMark) is a mark.
bool IsHighWaterMark(std::string_view from, std::string_view subject,
                     bool has_text);

}  // namespace msgscan

#endif  // MSGSCAN_SOURCE_HIGH_WATER_H_
