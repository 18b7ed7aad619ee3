/*
 * Checks that reply prefixes are stripped from subjects, and that one sender written in different
 * charsets, cases and spacing is counted once. The first test calls WithoutReplies directly; the
 * second sends messages through StatsReader into AreaStats and looks at the resulting toplists.
 */
#include "stats/stats_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/utf8.h"
#include "stats/area_stats.h"

namespace msgscan {
namespace {

std::string Utf8(const std::u32string& chars) {
  std::string out;
  for (char32_t c : chars) AppendUtf8(c, out);
  return out;
}

// "Re^:" has no digits and "Re[2" no closing bracket, so neither counts as a prefix and the
// subject stays whole.
TEST(StatsReaderTest, ReplyPrefixesGo) {
  const struct {
    std::u32string subject;
    const char* left;
  } table[] = {
      {U"Re: Hello", "Hello"},           {U"RE: Hello", "Hello"},
      {U"Re^2: Hello", "Hello"},         {U"Re[12]: Hello", "Hello"},
      {U"Re: Re: re:Hello", "Hello"},    {U"  Re:  Hello", "Hello"},
      {U"Reply: Hello", "Reply: Hello"}, {U"Re^: Hello", "Re^: Hello"},
      {U"Re[2 Hello", "Re[2 Hello"},     {U"Re:", ""},
      {U"Hello Re: x", "Hello Re: x"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Utf8(WithoutReplies(row.subject)), row.left) << row.left;
  }
}

// One name however it is written: in CP866 with its kludge or in UTF-8,
// in any case, with blanks collapsed; shown in its most frequent spelling.
TEST(StatsReaderTest, NamesInTwoCharsetsAreOne) {
  StatsReader reader(SystemCharsets());
  AreaStats stats;
  const std::string utf8 = "Иван Петров";
  // Two spaces part the words here, so the reader has to collapse them for the keys to match.
  const std::string cp866 = "\x88\xa2\xa0\xad  \x8f\xa5\xe2\xe0\xae\xa2";
  const std::string upper = "ИВАН ПЕТРОВ";
  const TextFacts facts;
  const struct {
    std::string from;
    const char* charset;  // chosen for it
  } messages[] = {
      {utf8, "UTF-8"}, {cp866, "CP866"}, {upper, "UTF-8"}, {utf8, "UTF-8"}};
  for (const auto& each : messages) {
    Message m;
    m.from = each.from;
    m.to = "All";
    m.subject = "Re: Test";
    m.date = "22 Dec 26  10:00:00";
    m.written = CivilTime{2026, 12, 22, 10, 0, 0};
    m.charset = each.charset;
    // Read returns a reference to one message that its next call overwrites, so each is added at
    // once.
    stats.Add(reader.Read(m, facts));
  }
  const std::vector<StatsEntry> senders = stats.Senders(10);
  ASSERT_EQ(senders.size(), 1u);
  // Three of the four messages decode to this spelling and one to capitals.
  EXPECT_EQ(senders[0].name, utf8);
  EXPECT_EQ(senders[0].messages, 4);
  EXPECT_EQ(stats.Subjects(10)[0].name, "Test");
  EXPECT_EQ(stats.first()->year, 2026);
}

}  // namespace
}  // namespace msgscan
