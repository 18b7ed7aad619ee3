#include "source/high_water.h"

#include <gtest/gtest.h>

namespace msgscan {
namespace {

// Only the folder's 1.msg may be a mark, and it is one when nothing but
// kludges is in its text and its subject or its sender is a mark's.
TEST(HighWaterTest, Rules) {
  const struct {
    const char* name;
    const char* from;
    const char* subject;
    bool has_text;
    bool may_be, is;
  } table[] = {
      {"1.msg", "CrashMail II", "HighWater mark", false, true, true},
      {"1.MSG", "", "  highwater MARK ", false, true, true},
      {"1.Msg", "", "High wadda' mark", false, true, true},
      {"1.msg", " -=|SMAPI internal|=- ", "anything", false, true, true},
      {"1.msg", "CrashMail II", "HighWater mark", true, true, false},
      {"1.msg", "Joe", "HighWater marks", false, true, false},
      {"1.msg", "Joe", "Re: HighWater mark", false, true, false},
      {"01.msg", "", "HighWater mark", false, false, true},
      {"11.msg", "", "HighWater mark", false, false, true},
      {"1.msg.bak", "", "HighWater mark", false, false, true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(MayBeHighWaterMark(row.name), row.may_be) << row.name;
    EXPECT_EQ(IsHighWaterMark(row.from, row.subject, row.has_text), row.is)
        << row.name << " " << row.from << " " << row.subject;
  }
}

}  // namespace
}  // namespace msgscan
