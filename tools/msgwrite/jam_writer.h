#ifndef MSGWRITE_JAM_WRITER_H_
#define MSGWRITE_JAM_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgwrite/base_message.h"

namespace msgwrite {

// The bytes of a JAM base's three files.
struct JamFiles {
  std::string jhr;
  std::string jdt;
  std::string jdx;
};

// A JAM base of `messages`, numbered from `base_number`, whose modification
// counter is `counter`. The kludges MSGID, REPLY, PID and TZUTC go to their
// own subfields, the others to FTS kludge subfields. The same messages give
// the same bytes, and one message more only adds bytes at the files' ends
// (and changes the base header). With `active`, the base header says that
// many active messages, right or wrong (crashmail's is garbage once an area
// passes 128 messages).
JamFiles WriteJam(const std::vector<BaseMessage>& messages,
                  uint32_t base_number = 1, uint32_t counter = 0,
                  std::optional<uint32_t> active_said = std::nullopt);

}  // namespace msgwrite

#endif  // MSGWRITE_JAM_WRITER_H_
