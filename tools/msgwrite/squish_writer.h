#ifndef MSGWRITE_SQUISH_WRITER_H_
#define MSGWRITE_SQUISH_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgwrite/base_message.h"

namespace msgwrite {

// The bytes of a Squish base's two files.
struct SquishFiles {
  std::string sqd;
  std::string sqi;
};

// A Squish base of `messages`, in frames chained in order; a deleted one
// lies in a free frame, out of the index and the chain. Each frame has
// `slack` bytes more than its message needs. The same messages give the
// same bytes, and one message more only adds bytes at the files' ends
// (and changes the base header and the last frame's forward link). With
// `count_said`, the base header counts that many messages, right or wrong.
SquishFiles WriteSquish(const std::vector<BaseMessage>& messages,
                        uint32_t slack = 0,
                        std::optional<uint32_t> count_said = std::nullopt);

}  // namespace msgwrite

#endif  // MSGWRITE_SQUISH_WRITER_H_
