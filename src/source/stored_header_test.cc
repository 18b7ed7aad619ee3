#include "source/stored_header.h"

#include <gtest/gtest.h>

#include <string>

#include "text/layout.h"

namespace msgscan {
namespace {

// A header whose sender slot holds `sender` and whose other slots hold
// "x" each.
std::string Header(const std::string& sender) {
  std::string header(kHeaderSize, '\0');
  header.replace(kSenderAt, sender.size(), sender);
  for (int32_t at : {kAddresseeAt, kSubjectAt, kDateAt}) header[at] = 'x';
  return header;
}

TEST(StoredHeaderTest, FieldsAndWhetherAnyHoldsAControlByte) {
  const struct {
    std::string sender;  // the slot's bytes
    std::string field;
    bool plain;
  } table[] = {
      {"Ann", "Ann", true},
      {"", "", true},
      {std::string(36, 'a'), std::string(36, 'a'), true},  // the whole slot
      {"Ann\rBob", "Ann\rBob", false},
      {std::string(35, 'a') + "\n", std::string(35, 'a') + "\n", false},
      {std::string("Ann\0\r", 5), "Ann", true},  // after its zero: no part
      {"\x1b[2J", "\x1b[2J", false},
  };
  for (const auto& row : table) {
    const std::string header = Header(row.sender);
    Message m;
    ASSERT_TRUE(CutStoredHeader(header, m));
    EXPECT_EQ(m.from, row.field) << row.sender;
    EXPECT_EQ(m.plain, row.plain) << row.sender;
    EXPECT_EQ(m.to, "x");
    EXPECT_EQ(m.date, "x");
    EXPECT_EQ(m.numbers.size(), static_cast<size_t>(kNumericFieldsSize));
    EXPECT_EQ(m.header.size(), static_cast<size_t>(kHeaderSize));
  }
  // Cut short: the slots as far as they go, nothing known of control bytes.
  Message m;
  ASSERT_TRUE(CutStoredHeader(std::string_view("Ann\0Bo", 6), m));
  EXPECT_EQ(m.from, "Ann");
  EXPECT_EQ(m.to, "");  // its slot begins past the end
  EXPECT_FALSE(m.plain);
  EXPECT_TRUE(m.header.empty());
  EXPECT_FALSE(CutStoredHeader({}, m));
}

}  // namespace
}  // namespace msgscan
