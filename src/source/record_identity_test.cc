#include "source/record_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "base/message_builder.h"
#include "fakes.h"
#include "source/text_pass.h"
#include "text/layout.h"

namespace msgscan {
namespace {

using namespace std::string_view_literals;

// Reads `text` for the identity, as the record loop does.
void Feed(IdentityHasher& hasher, std::string_view text) {
  TextPass pass;
  pass.Begin(TextReaders{.identity = &hasher});
  pass.Take(text);
  pass.End();
}

// The identity of a stored message with these header fields, numeric
// fields and text: what the states on disk hold.
Identity OfStored(std::string_view from, std::string_view to,
                  std::string_view subject, std::string_view date,
                  std::string_view numbers, std::string_view text) {
  IdentityHasher hasher;
  hasher.Begin();
  for (std::string_view field : {from, to, subject, date}) {
    hasher.AddField(field);
  }
  hasher.AddNumbers(numbers);
  Feed(hasher, text);
  return hasher.End();
}

// The numeric fields with the origin's and the destination's nets and
// nodes.
std::string NetsAndNodes(int orig_net, int orig_node, int dest_net,
                         int dest_node) {
  std::string numbers(kNumericFieldsSize, '\0');
  auto set = [&](HeaderNumber n, int value) {
    numbers[NumberOffset(n)] = static_cast<char>(value & 0xFF);
    numbers[NumberOffset(n) + 1] = static_cast<char>(value >> 8);
  };
  set(kOrigNet, orig_net);
  set(kOrigNode, orig_node);
  set(kDestNet, dest_net);
  set(kDestNode, dest_node);
  return numbers;
}

// The identity of the message `b` made, as the record loop hashes it.
Identity OfRecord(MessageBuilder& b, std::string_view text) {
  Message m;
  b.Fill(m);
  IdentityHasher hasher;
  hasher.Begin();
  const bool takes_text = StartIdentity(m, hasher);
  testing::TextCollector sent;
  b.Send(sent, [&](uint64_t at, size_t n) { return text.substr(at, n); });
  if (takes_text) Feed(hasher, sent.bytes);
  return hasher.End();
}

// A base's message is known by the stored message earlier builds made of
// it: its fields in their slots, its nets and nodes in the numbers, its
// kludges as lines, then the INTL, FMPT and TOPT kludges of its zones and
// points, unless a kludge of its own names one.
TEST(RecordIdentityTest, ABaseMessageIsKnownAsEarlierBuildsKnewIt) {
  const std::string date = "25 Dec 26  10:00:00";
  const struct {
    const char* what;
    std::optional<Address> orig, dest;
    std::vector<std::string> kludges;
    std::string text;
    std::string_view stored;  // the text of the stored message made
  } table[] = {
      {"zones and a point",
       Address{2, 5020, 1042, 33},
       Address{2, 451, 11, 0},
       {"MSGID: 2:5020/1042.33 abc"},
       "Line one\rno end",
       "\x01MSGID: 2:5020/1042.33 abc\r\x01INTL 2:451/11 2:5020/1042\r"
       "\x01"
       "FMPT 33\rLine one\rno end\rSEEN-BY: 5020/1\r"sv},
      {"a kludge of its own names the zones",
       Address{2, 1, 2, 3},
       Address{2, 4, 5, 6},
       {"INTL 2:4/5 2:1/2"},
       "x\r",
       "\x01INTL 2:4/5 2:1/2\rx\rSEEN-BY: 5020/1\r"sv},
      {"no zone at the destination, a point at each end",
       Address{2, 1, 2, 3},
       Address{std::nullopt, 4, 5, 6},
       {},
       "x",
       "\x01"
       "FMPT 3\r\x01TOPT 6\rx\rSEEN-BY: 5020/1\r"sv},
      {"no addresses",
       std::nullopt,
       std::nullopt,
       {"PID: x"},
       "",
       "\x01PID: x\rSEEN-BY: 5020/1\r"sv},
      {"a zero byte in a kludge ends the text",
       Address{2, 1, 2, 0},
       Address{2, 4, 5, 0},
       {std::string("MSGID: a\0b", 10)},
       "gone",
       "\x01MSGID: a"sv},
  };
  for (const auto& row : table) {
    MessageBuilder b;
    b.Begin(1);
    b.SetFrom(std::string(40, 'f'));
    b.SetTo("Sysop");
    b.SetSubject(std::string(80, 's'));
    b.SetWritten(CivilTime{2026, 12, 25, 10, 0, 0});
    b.SetAddresses(row.orig, row.dest);
    b.SetFlags(kFlagPrivate);
    for (const std::string& kludge : row.kludges) b.AddKludge(kludge);
    b.AddTextLater(row.text.size());
    b.AddTrailer("SEEN-BY: ", "5020/1");
    const std::string numbers = NetsAndNodes(
        row.orig ? row.orig->net : 0, row.orig ? row.orig->node : 0,
        row.dest ? row.dest->net : 0, row.dest ? row.dest->node : 0);
    EXPECT_EQ(OfRecord(b, row.text),
              OfStored(std::string(36, 'f'), "Sysop", std::string(72, 's'),
                       date, numbers, row.stored))
        << row.what;
  }
}

// A stored message is known by its own header and text, whole.
TEST(RecordIdentityTest, AStoredMessageByItsOwnBytes) {
  const std::string numbers = NetsAndNodes(1, 2, 3, 4);
  Message m;
  m.from = "Ann";
  m.to = "Bob";
  m.subject = "Hi";
  m.date = "01 Jan 26  00:00:00";
  m.numbers = numbers;
  IdentityHasher hasher;
  hasher.Begin();
  EXPECT_TRUE(StartIdentity(m, hasher));
  Feed(hasher, "text\r");
  EXPECT_EQ(hasher.End(),
            OfStored("Ann", "Bob", "Hi", m.date, numbers, "text\r"));
}

}  // namespace
}  // namespace msgscan
