#include "base/message_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/base_file.h"
#include "base/jam.h"
#include "fakes.h"
#include "msgwrite/jam_writer.h"
#include "msgwrite/squish_writer.h"
#include "text/layout.h"

namespace msgscan {
namespace {

using msgwrite::BaseMessage;
using testing::FakeFileSystem;

// A record as the record loop would read it.
struct Read {
  uint32_t number;
  std::string from, to, subject, date;
  // The kludges, each as a kludge line, then the text and the lines after
  // it.
  std::string text;
  std::string orig, dest;  // "none" for none
  std::string written;     // ISO 8601, "none" for none
  uint16_t flags;
  MessageDamage damage = {};
};

std::string Shown(const std::optional<Address>& a) {
  if (!a) return "none";
  std::string out = std::to_string(a->zone.value_or(-1)) + ":" +
                    std::to_string(a->net) + "/" + std::to_string(a->node);
  if (a->point) out += "." + std::to_string(a->point);
  return out;
}

std::vector<Read> ReadAll(MessageBase& base) {
  std::vector<Read> out;
  Message m;
  while (base.Next(m)) {
    testing::TextCollector text;
    for (const Kludge& kludge : m.kludges) {
      text.bytes += "\x01" + std::string(kludge.line) + "\r";
    }
    base.ReadText(&text);
    EXPECT_TRUE(m.number);
    if (m.damage.why) {
      EXPECT_EQ(text.bytes, "");
      Read damaged{};
      damaged.number = m.number.value_or(0);
      damaged.damage = m.damage;
      out.push_back(damaged);
      continue;
    }
    EXPECT_TRUE(m.numbers.empty());
    EXPECT_TRUE(m.addressed);
    out.push_back({m.number.value_or(0), std::string(m.from), std::string(m.to),
                   std::string(m.subject), std::string(m.date), text.bytes,
                   Shown(m.orig), Shown(m.dest),
                   m.written ? IsoTime(*m.written, std::nullopt) : "none",
                   m.flags});
  }
  return out;
}

BaseMessage Netmail() {
  BaseMessage m;
  m.from = "Ivan Petrov";
  m.to = "Sysop";
  m.subject = "Privet";
  // The point and the zones come back in the text: kNetmailText expects "FMPT 33" and an INTL
  // line, though neither is among the kludges below.
  m.orig = "2:5020/1042.33";
  m.dest = "2:451/11";
  m.seconds = 1798200000;  // 25 Dec 26 12:00:00
  // A DOS date counts years from 1980 in its upper bits: 46, month 12 and day 25 are 25 Dec 2026.
  // The time holds its hour from bit 11 up. Both must agree with `seconds`, as the two base tests
  // expect the same date.
  m.dos_date = (46 << 9) | (12 << 5) | 25;
  m.dos_time = (12 << 11);
  m.kludges = {"MSGID: 2:5020/1042.33 1a2b3c4d", "CHRS: CP866 2",
               "TZUTC: 0300"};
  m.text = "\x8f\xe0\xa8\xa2\xa5\xe2!\r";
  m.attribute = 0x4;  // JAM: private
  return m;
}

BaseMessage Echomail() {
  BaseMessage m;
  m.from = std::string(50, 'L');  // longer than the slot
  m.to = "All";
  m.subject = "";
  m.orig = "2:5020/1";
  // The two dates differ, which shows the one a reader took: JAM gives 01 Jan 70 from the seconds,
  // Squish the date text.
  m.seconds = 0;
  m.date_text = "01 Jan 99  01:02:03";
  m.kludges = {"MSGID: 2:5020/1 00000001"};
  // kEchomailText still expects a line end here, or SEEN-BY would run on from the origin line.
  m.text = "Hello\r * Origin: Test (2:5020/1)";  // no line end at the end
  m.seen_by = {"5020/1 2"};
  m.path = {"5020/1"};
  return m;
}

BaseMessage Deleted() {
  BaseMessage m = Netmail();
  m.subject = "gone";
  m.deleted = true;
  return m;
}

// Netmail() and Echomail() as the record loop reads them, from either
// base: the kludges, the text, and the lines after it.
constexpr char kNetmailText[] =
    "\x01MSGID: 2:5020/1042.33 1a2b3c4d\r\x01"
    "CHRS: CP866 2\r"
    "\x01TZUTC: 0300\r"
    "\x8f\xe0\xa8\xa2\xa5\xe2!\r";
constexpr char kEchomailText[] =
    "\x01MSGID: 2:5020/1 00000001\rHello\r * Origin: Test (2:5020/1)\r"
    "SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r";

// Replaces only the bytes of the three files, so it can also rewrite a base that a reader has
// open. The tests open it by the name "area".
void PutJam(FakeFileSystem& fs, const msgwrite::JamFiles& files) {
  fs["area.jhr"].bytes = files.jhr;
  fs["area.jdt"].bytes = files.jdt;
  fs["area.jdx"].bytes = files.jdx;
}

void PutSquish(FakeFileSystem& fs, const msgwrite::SquishFiles& files) {
  fs["area.sqd"].bytes = files.sqd;
  fs["area.sqi"].bytes = files.sqi;
}

TEST(JamBaseTest, EveryFieldInNumberOrderDeletedLeftOut) {
  FakeFileSystem fs;
  BaseMessage echo = Echomail();
  echo.orig = "2:5030/1997.3";
  echo.seconds = 1906934400;  // 6 Jun 2030
  echo.extra_subfields = {{jam::kTrace, "2:5020/1 @20300606"}};
  // Its header and text after a gap of zeros, as written for crashmail.
  echo.align = 0x10000;
  PutJam(fs, msgwrite::WriteJam({Netmail(), Deleted(), echo}, 100));
  auto base = OpenMessageBase(BaseKind::kJam, fs, "area");
  const std::vector<Read> read = ReadAll(*base);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].number, 100u);
  EXPECT_EQ(read[0].from, "Ivan Petrov");
  EXPECT_EQ(read[0].to, "Sysop");
  EXPECT_EQ(read[0].subject, "Privet");
  EXPECT_EQ(read[0].date, "25 Dec 26  12:00:00");
  EXPECT_EQ(read[0].written, "2026-12-25T12:00:00");
  EXPECT_EQ(read[0].orig, "2:5020/1042.33");
  EXPECT_EQ(read[0].dest, "2:451/11");
  EXPECT_EQ(read[0].flags, kFlagPrivate);
  EXPECT_EQ(read[0].text, kNetmailText);
  EXPECT_EQ(read[1].number, 102u);
  EXPECT_EQ(read[1].from, std::string(50, 'L'));  // whole
  EXPECT_EQ(read[1].subject, "");
  // Its own date, of its century: the date text is not JAM's.
  EXPECT_EQ(read[1].date, "06 Jun 30  00:00:00");
  EXPECT_EQ(read[1].written, "2030-06-06T00:00:00");
  EXPECT_EQ(read[1].orig, "2:5030/1997.3");
  EXPECT_EQ(read[1].dest, "none");
  // A trace is a Via line, as a stored message holds one.
  EXPECT_EQ(read[1].text,
            std::string(kEchomailText) + "\x01Via 2:5020/1 @20300606\r");
  base->CheckUnchanged();
}

TEST(SquishBaseTest, EveryFieldInNumberOrderDeletedLeftOut) {
  FakeFileSystem fs;
  BaseMessage echo = Echomail();
  echo.text += "\rSEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r";
  BaseMessage net = Netmail();
  net.attribute = 0x101;  // private, local
  // Both dates: the text is the column's, the DOS date (which has its
  // century) the message's time.
  echo.dos_date = (50 << 9) | (6 << 5) | 6;  // 6 Jun 2030
  PutSquish(fs, msgwrite::WriteSquish({net, Deleted(), echo}, 16));
  auto base = OpenMessageBase(BaseKind::kSquish, fs, "area");
  const std::vector<Read> read = ReadAll(*base);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].number, 1u);
  EXPECT_EQ(read[0].from, "Ivan Petrov");
  EXPECT_EQ(read[0].subject, "Privet");
  // No date text: the DOS date.
  EXPECT_EQ(read[0].date, "25 Dec 26  12:00:00");
  EXPECT_EQ(read[0].written, "2026-12-25T12:00:00");
  EXPECT_EQ(read[0].flags, kFlagPrivate | kFlagLocal);
  EXPECT_EQ(read[0].orig, "2:5020/1042.33");
  EXPECT_EQ(read[0].dest, "2:451/11");
  EXPECT_EQ(read[0].text, kNetmailText);
  EXPECT_EQ(read[1].number, 2u);
  EXPECT_EQ(read[1].from, std::string(36, 'L'));   // Squish's field is 36
  EXPECT_EQ(read[1].date, "01 Jan 99  01:02:03");  // its own date text
  EXPECT_EQ(read[1].written, "2030-06-06T00:00:00");
  EXPECT_EQ(read[1].text, kEchomailText);
  base->CheckUnchanged();
}

// A subfield of one value that a header holds twice counts once, the
// first: never one laid over the other.
TEST(JamBaseTest, TheFirstOfTwoSubfieldsOfOneValueCounts) {
  BaseMessage m = Netmail();
  m.from = "Alexander Longname";
  m.subject = "here a long first subject";
  m.kludges = {"MSGID: 2:5020/1042.33 1a2b3c4d"};
  m.extra_subfields = {{2, "Bob"},
                       {6, "Re: hi"},
                       {4, "2:5020/1 00000002"},
                       {2000, "CHRS: CP866 2"}};
  FakeFileSystem fs;
  PutJam(fs, msgwrite::WriteJam({m}));
  const std::vector<Read> read =
      ReadAll(*OpenMessageBase(BaseKind::kJam, fs, "area"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].from, "Alexander Longname");
  EXPECT_EQ(read[0].subject, "here a long first subject");
  EXPECT_EQ(read[0].text,
            "\x01MSGID: 2:5020/1042.33 1a2b3c4d\r\x01"
            "CHRS: CP866 2\r"
            "\x8f\xe0\xa8\xa2\xa5\xe2!\r");
}

// A base's file is only read: a close that fails once it is read has lost
// nothing, and is no failure.
TEST(MessageBaseTest, ACloseThatFailsIsNoFailure) {
  FakeFileSystem fs;
  PutJam(fs, msgwrite::WriteJam({Netmail()}));
  PutSquish(fs, msgwrite::WriteSquish({Netmail()}));
  for (const char* name :
       {"area.jhr", "area.jdt", "area.jdx", "area.sqd", "area.sqi"}) {
    fs[name].fail_close = EIO;
  }
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    auto base = OpenMessageBase(kind, fs, "area");
    EXPECT_EQ(ReadAll(*base).size(), 1u);
    base->CheckUnchanged();
    EXPECT_NO_THROW(base->Close());
  }
}

TEST(MessageBaseTest, EmptyBasesHaveNoMessages) {
  FakeFileSystem fs;
  // Both bases can lie side by side under one name because their files' endings differ.
  PutJam(fs, msgwrite::WriteJam({}));
  PutSquish(fs, msgwrite::WriteSquish({}));
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    auto base = OpenMessageBase(kind, fs, "area");
    EXPECT_TRUE(ReadAll(*base).empty());
  }
}

// Writes v with its low byte first, over four bytes that must already be there: 0x10000 becomes 00
// 00 01 00.
void Patch32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

struct Damage {
  BaseKind kind;
  const char* file;  // the file patched
  size_t at;         // where
  uint32_t value;    // the word written there; 0xDEAD: 3 bytes appended
  const char* name;  // the error's name
  const char* about;
  // Damage at one message is that message's (the number here): the other
  // reads.
  uint32_t message = 0;
};

// The writer's layout: JAM's first header at 1024, its first subfield at
// 1100; Squish's first frame at 256, the second after its header (28), the
// message header (238), the control info ("\x01K" and its zero), the text
// ("Hello\r\r") and 16 bytes of slack.
constexpr size_t kSecondFrame = 256 + 28 + 238 + 3 + 7 + 16;
// A marker in the value field: the row's `at` is then ignored, and the three extra bytes leave a
// torn index entry.
constexpr uint32_t kAppend = 0xDEAD;

const Damage kDamages[] = {
    {BaseKind::kJam, "area.jhr", 0, 0, "area.jhr at byte 0", "signature"},
    {BaseKind::kJam, "area.jhr", 20, 0xFFFFFFFF, "area.jhr at byte 20",
     "past the largest number"},
    // An index entry that points outside, between sound ones, is that
    // message's damage.
    {BaseKind::kJam, "area.jdx", 4, 0x7FFFFFF0, "area.jdx at byte 4",
     "points outside", 1},
    {BaseKind::kJam, "area.jdx", 0, kAppend, "area.jdx at byte 16",
     "inside an index entry"},
    {BaseKind::kJam, "area.jhr", 1024, 0, "area.jhr at byte 1024",
     "header's signature", 1},
    {BaseKind::kJam, "area.jhr", 1024 + 64, 0x10000, "area.jhr at byte 1084",
     "text lies past", 1},
    {BaseKind::kSquish, "area.sqd", 0, 100, "area.sqd at byte 0",
     "header's length"},
    {BaseKind::kSquish, "area.sqi", 12, 3, "area.sqi at byte 12",
     "points outside", 2},
    {BaseKind::kSquish, "area.sqi", 0, 3, "area.sqi at byte 0",
     "points outside", 1},
    {BaseKind::kSquish, "area.sqi", 0, kAppend, "area.sqi at byte 24",
     "inside an index entry"},
    {BaseKind::kSquish, "area.sqd", 256, 0, "area.sqd at byte 256", "signature",
     1},
    {BaseKind::kSquish, "area.sqd", 256 + 24, 1, "area.sqd at byte 280",
     "holds no message", 1},
    // The second frame links back to itself: a loop.
    {BaseKind::kSquish, "area.sqd", kSecondFrame + 8, kSecondFrame,
     "area.sqd at byte 552", "chain loops", 2},
    {BaseKind::kSquish, "area.sqd", 256 + 4, 256, "area.sqd at byte 260",
     "chain loops", 1},
    {BaseKind::kSquish, "area.sqd", 256 + 16, 0x10000, "area.sqd at byte 268",
     "runs past its frame", 1},
    {BaseKind::kSquish, "area.sqd", 256 + 20, 250, "area.sqd at byte 272",
     "shorter than its header", 1},
};

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, NamesFileAndOffset) {
  const Damage& d = GetParam();
  BaseMessage m;
  m.from = "A";
  m.to = "B";
  m.kludges = {"K"};
  m.text = "Hello\r\r";
  FakeFileSystem fs;
  if (d.kind == BaseKind::kJam) {
    PutJam(fs, msgwrite::WriteJam({m, m}));
  } else {
    PutSquish(fs, msgwrite::WriteSquish({m, m}, 16));
  }
  std::string& bytes = fs[d.file].bytes;
  const std::string before = bytes;
  if (d.value == kAppend) {
    bytes += "xyz";
  } else {
    Patch32(bytes, d.at, d.value);
  }
  if (d.message) {
    // That message is left out, the other read whole.
    auto base = OpenMessageBase(d.kind, fs, "area");
    const std::vector<Read> read = ReadAll(*base);
    ASSERT_EQ(read.size(), 2u);
    for (const Read& r : read) {
      if (r.number != d.message) {
        EXPECT_EQ(r.damage.why, nullptr);
        EXPECT_EQ(r.from, "A");
        continue;
      }
      ASSERT_NE(r.damage.why, nullptr);
      EXPECT_EQ(std::string(r.damage.file) + " at byte " +
                    std::to_string(r.damage.at),
                d.name);
      EXPECT_NE(std::string(r.damage.why).find(d.about), std::string::npos)
          << r.damage.why;
    }
    return;
  }
  try {
    auto base = OpenMessageBase(d.kind, fs, "area");
    ReadAll(*base);
    FAIL() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code, kDamagedFile);
    EXPECT_EQ(error.name, d.name);
    ASSERT_NE(error.about, nullptr);
    EXPECT_NE(std::string(error.about).find(d.about), std::string::npos)
        << error.about;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, DamageTest, ::testing::ValuesIn(kDamages));

// Two index entries in a row that point outside are the index's damage,
// the area's, met at the second: a hole of any size fails at once.
TEST(MessageBaseTest, TwoEntriesInARowOutsideFailTheArea) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    SCOPED_TRACE(BaseKindName(kind));
    FakeFileSystem fs;
    const std::vector<BaseMessage> messages(3, Netmail());
    if (kind == BaseKind::kJam) {
      PutJam(fs, msgwrite::WriteJam(messages));
      Patch32(fs["area.jdx"].bytes, 4, 0x7FFFFFF0);
      Patch32(fs["area.jdx"].bytes, 12, 0);
    } else {
      PutSquish(fs, msgwrite::WriteSquish(messages));
      Patch32(fs["area.sqi"].bytes, 0, 0x7FFFFFF0);
      Patch32(fs["area.sqi"].bytes, 12, 0);
    }
    try {
      ReadAll(*OpenMessageBase(kind, fs, "area"));
      FAIL() << "no failure";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kDamagedFile);
      EXPECT_EQ(error.name, kind == BaseKind::kJam ? "area.jdx at byte 4"
                                                   : "area.sqi at byte 0");
    }
  }
}

// What tossers and gateways write is read as they write it: the index
// decides which messages a base holds, whatever its header counts (as
// crashmail's JAM areas past 128 messages, or a Squish header behind its
// index), and a JAM header's SubfieldLen that says more than its subfields
// hold (jamnntpd's posts: 8 bytes more, into the next header or past the
// file's end) ends where the subfields do. A count that stays wrong is no
// writer at work: the base is read at once, without waits.
TEST(MessageBaseTest, CountsAndLengthsThatWritersGetWrong) {
  std::vector<BaseMessage> messages;
  for (int i = 0; i < 133; ++i) {
    BaseMessage m = Netmail();
    m.from = "Sender " + std::to_string(i);
    m.subfield_slack = i % 2 == 0 ? 8 : 0;
    messages.push_back(m);
  }
  for (uint32_t said : {4227595141u, 2136244524u, 0u, 7u}) {
    SCOPED_TRACE(said);
    FakeFileSystem fs;
    PutJam(fs, msgwrite::WriteJam(messages, 1, 0, said));
    PutSquish(fs, msgwrite::WriteSquish(messages, 0, said));
    for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
      testing::FakeClock clock;
      const std::vector<Read> read =
          ReadAll(*OpenMessageBase(kind, fs, "area", &clock));
      EXPECT_EQ(clock.pauses, std::vector<int>{});
      ASSERT_EQ(read.size(), messages.size());
      for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].from, messages[i].from);
        EXPECT_EQ(read[i].subject, "Privet");
        EXPECT_EQ(read[i].text, kNetmailText);
      }
    }
  }
}

// A writer at work: each read of `trigger` at or after `from` gives the
// base `next`, `times` times.
struct Writer {
  int times;
  int64_t from = 0;
};

TEST(MessageBaseTest, SnapshotIsTakenAgainWhileTheCounterMoves) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    for (int changes : {1, 3, 4}) {
      SCOPED_TRACE(::testing::Message()
                   << BaseKindName(kind) << " " << changes);
      FakeFileSystem fs;
      BaseMessage m = Netmail();
      std::vector<BaseMessage> messages = {m};
      auto put = [&](uint32_t counter) {
        if (kind == BaseKind::kJam) {
          PutJam(fs, msgwrite::WriteJam(messages, 1, counter));
        } else {
          PutSquish(fs, msgwrite::WriteSquish(messages));
        }
      };
      put(0);
      int left = changes;
      // Each read of the index adds a message, as a tosser would.
      fs[kind == BaseKind::kJam ? "area.jdx" : "area.sqi"].on_read_at =
          [&](int64_t) {
            if (left == 0) return;
            --left;
            messages.push_back(m);
            const std::string index =
                kind == BaseKind::kJam ? "area.jdx" : "area.sqi";
            auto hook = std::move(fs[index].on_read_at);
            put(static_cast<uint32_t>(messages.size()));
            fs[index].on_read_at = std::move(hook);
          };
      // The attempts are spread over growing pauses, not made back to back.
      testing::FakeClock clock;
      const std::vector<int> pauses(
          std::begin(kSnapshotPauses),
          std::begin(kSnapshotPauses) + std::min(changes, 3));
      if (changes == 4) {
        try {
          OpenMessageBase(kind, fs, "area", &clock);
          FAIL() << "no failure";
        } catch (const RunError& error) {
          EXPECT_EQ(error.code, kPermissionDenied);
          EXPECT_STREQ(error.words, kBaseChanging);
        }
        EXPECT_EQ(clock.pauses, pauses);
        continue;
      }
      auto base = OpenMessageBase(kind, fs, "area", &clock);
      EXPECT_EQ(ReadAll(*base).size(), static_cast<size_t>(changes + 1));
      EXPECT_EQ(clock.pauses, pauses);
      base->CheckUnchanged();
    }
  }
}

TEST(MessageBaseTest, MessagesAddedWhileReadAreNotReadAndDoNotFail) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    SCOPED_TRACE(BaseKindName(kind));
    FakeFileSystem fs;
    std::vector<BaseMessage> messages(3, Netmail());
    auto put = [&] {
      if (kind == BaseKind::kJam) {
        PutJam(fs, msgwrite::WriteJam(messages, 1,
                                      static_cast<uint32_t>(messages.size())));
      } else {
        PutSquish(fs, msgwrite::WriteSquish(messages));
      }
    };
    put();
    auto base = OpenMessageBase(kind, fs, "area");
    Message first;
    ASSERT_TRUE(base->Next(first));
    messages.push_back(Echomail());
    put();
    EXPECT_EQ(ReadAll(*base).size(), 2u);
    base->CheckUnchanged();
  }
}

// The base's files as `kind` has them, by name.
std::map<std::string, std::string> FilesOf(
    BaseKind kind, const std::vector<BaseMessage>& messages) {
  if (kind == BaseKind::kJam) {
    const msgwrite::JamFiles jam = msgwrite::WriteJam(messages);
    return {
        {"area.jhr", jam.jhr}, {"area.jdt", jam.jdt}, {"area.jdx", jam.jdx}};
  }
  const msgwrite::SquishFiles squish = msgwrite::WriteSquish(messages);
  return {{"area.sqd", squish.sqd}, {"area.sqi", squish.sqi}};
}

// A base changed while it was read, other than by added messages, fails
// the end check, which reads the headers and the index afresh: what the run
// read of them before is no proof. An editor marks the first message read
// (and says so in the header), or a message's header moves (the first
// index entry now leads where the second does, and the counter moves).
TEST(MessageBaseTest, ABaseChangedWhileReadFailsTheRun) {
  const struct {
    const char* what;
    BaseKind kind;
    std::function<void(FakeFileSystem&)> change;
    const char* file;  // the file the failure names
  } table[] = {
      {"a message marked read", BaseKind::kJam,
       [](FakeFileSystem& fs) {
         std::string& jhr = fs["area.jhr"].bytes;
         jhr[1024 + 52] |= 0x08;
         jhr[8] = 1;
       },
       ".jhr"},
      {"a message marked read", BaseKind::kSquish,
       [](FakeFileSystem& fs) {
         std::string& sqd = fs["area.sqd"].bytes;
         sqd[256 + 28] |= 0x08;
         sqd[20] = 9;
       },
       ".sqd"},
      {"a header moved", BaseKind::kJam,
       [](FakeFileSystem& fs) {
         std::string& jdx = fs["area.jdx"].bytes;
         jdx.replace(4, 4, jdx.substr(12, 4));
         fs["area.jhr"].bytes[8] = 1;
       },
       ".jdx"},
      {"a frame moved", BaseKind::kSquish,
       [](FakeFileSystem& fs) {
         std::string& sqi = fs["area.sqi"].bytes;
         sqi.replace(0, 4, sqi.substr(12, 4));
         fs["area.sqd"].bytes[20] = 9;
       },
       ".sqi"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(BaseKindName(row.kind)) + ": " + row.what);
    FakeFileSystem fs;
    for (const auto& [name, bytes] :
         FilesOf(row.kind, std::vector<BaseMessage>(3, Netmail()))) {
      fs[name].bytes = bytes;
    }
    auto base = OpenMessageBase(row.kind, fs, "area");
    ReadAll(*base);
    row.change(fs);
    try {
      base->CheckUnchanged();
      FAIL() << "no failure";
    } catch (const RunError& error) {
      EXPECT_STREQ(error.words, kBaseChanging);
      EXPECT_NE(error.name.find(row.file), std::string::npos) << error.name;
    }
  }
}

// Each message read as its subject and its text.
std::vector<std::string> Subjects(const std::vector<Read>& read) {
  std::vector<std::string> subjects;
  for (const Read& r : read) subjects.push_back(r.subject + ": " + r.text);
  return subjects;
}

// A base before and after a pack: headers of one size, so that the new
// offsets land on old headers. JAM's packer drops the deleted messages;
// a Squish base holds none in its index, and its packer drops the first
// five, keeping the others' unique ids.
std::pair<std::vector<BaseMessage>, std::vector<BaseMessage>> PackOf(
    BaseKind kind) {
  std::vector<BaseMessage> old_messages, packed;
  for (int i = 0; i < 20; ++i) {
    BaseMessage m = Netmail();
    m.subject = "Subject " + std::string(1, static_cast<char>('A' + i));
    m.text = std::string(40 + i, static_cast<char>('a' + i % 26)) + "\r";
    m.deleted = kind == BaseKind::kJam && i % 4 == 1;
    m.unique_id = static_cast<uint32_t>(i + 1);
    old_messages.push_back(m);
    const bool dropped = kind == BaseKind::kJam ? m.deleted : i < 5;
    if (!dropped) packed.push_back(m);
  }
  return {old_messages, packed};
}

// A packer writes the new base beside the old one, then renames its files
// over the old ones one by one. Done while the run opens its files, the
// snapshot is taken again and reads the packed base alone; done once the
// messages are being read, the run fails as a base being written (70)
// rather than pair one generation's headers with another's texts.
TEST(MessageBaseTest, APackUnderTheRunIsNeverMixed) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    for (const bool while_read : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << BaseKindName(kind) << (while_read ? " read" : " open"));
      const auto [old_messages, packed] = PackOf(kind);
      FakeFileSystem fs;
      for (const auto& [name, bytes] : FilesOf(kind, old_messages)) {
        fs[name].bytes = bytes;
      }
      auto pack = [&] {
        for (const auto& [name, bytes] : FilesOf(kind, packed)) {
          fs[name + ".new"].bytes = bytes;
          fs.Rename(name + ".new", name);
        }
      };
      const std::string last_opened =
          kind == BaseKind::kJam ? "area.jdt" : "area.sqi";
      if (!while_read) {
        fs[last_opened].on_open = [&] {
          fs[last_opened].on_open = nullptr;
          pack();
        };
        auto base = OpenMessageBase(kind, fs, "area");
        FakeFileSystem alone;
        for (const auto& [name, bytes] : FilesOf(kind, packed)) {
          alone[name].bytes = bytes;
        }
        EXPECT_EQ(Subjects(ReadAll(*base)),
                  Subjects(ReadAll(*OpenMessageBase(kind, alone, "area"))));
        base->CheckUnchanged();
        continue;
      }
      auto base = OpenMessageBase(kind, fs, "area");
      Message first;
      ASSERT_TRUE(base->Next(first));
      pack();
      ReadAll(*base);
      try {
        base->CheckUnchanged();
        ADD_FAILURE() << "no failure";
      } catch (const RunError& error) {
        EXPECT_STREQ(error.words, kBaseChanging);
      }
    }
  }
}

// A packer stopped after any of its renames, in either order, leaves files
// of two generations: a run then reads one generation whole or says that
// the base is being written, never damage, never another's texts.
TEST(MessageBaseTest, APackStoppedAfterAnyRenameIsOneGeneration) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    const auto [old_messages, packed] = PackOf(kind);
    const auto before = FilesOf(kind, old_messages);
    const auto after = FilesOf(kind, packed);
    FakeFileSystem alone_old, alone_new;
    for (const auto& [name, bytes] : before) alone_old[name].bytes = bytes;
    for (const auto& [name, bytes] : after) alone_new[name].bytes = bytes;
    const std::vector<std::string> generations[] = {
        Subjects(ReadAll(*OpenMessageBase(kind, alone_old, "area"))),
        Subjects(ReadAll(*OpenMessageBase(kind, alone_new, "area")))};
    std::vector<std::string> order;
    for (const auto& file : after) order.push_back(file.first);
    for (int reversed = 0; reversed < 2; ++reversed) {
      for (size_t renamed = 1; renamed < order.size(); ++renamed) {
        SCOPED_TRACE(::testing::Message()
                     << BaseKindName(kind) << (reversed ? " reversed" : "")
                     << " after " << order[renamed - 1]);
        FakeFileSystem fs;
        for (const auto& [name, bytes] : before) fs[name].bytes = bytes;
        for (size_t i = 0; i < renamed; ++i) {
          fs[order[i]].bytes = after.at(order[i]);
        }
        try {
          auto base = OpenMessageBase(kind, fs, "area");
          const std::vector<Read> read = ReadAll(*base);
          for (const Read& r : read) EXPECT_EQ(r.damage.why, nullptr);
          const std::vector<std::string> subjects = Subjects(read);
          EXPECT_TRUE(subjects == generations[0] || subjects == generations[1])
              << ::testing::PrintToString(subjects);
          base->CheckUnchanged();
        } catch (const RunError& error) {
          EXPECT_STREQ(error.words, kBaseChanging) << error.name;
        }
      }
      std::reverse(order.begin(), order.end());
    }
  }
}

// A writer adds a message the way tossers do: the message's header (or
// frame), then the base header, then its text, then its index entry. A
// run between any two steps reads the base as it was before or after, or
// says that it is being written, never that it is damaged.
TEST(MessageBaseTest, AWriterStoppedAtAnyStepIsNoDamage) {
  for (BaseKind kind : {BaseKind::kJam, BaseKind::kSquish}) {
    std::vector<BaseMessage> messages(3, Netmail());
    const auto before = FilesOf(kind, messages);
    messages.push_back(Echomail());
    const auto after = FilesOf(kind, messages);
    // What each file holds at each step: grown at its end, then whole.
    auto grown = [&](const std::string& name) {
      return before.at(name) + after.at(name).substr(before.at(name).size());
    };
    using Files = std::map<std::string, std::string>;
    std::vector<Files> steps;
    if (kind == BaseKind::kJam) {
      steps = {
          {{"area.jhr", grown("area.jhr")}},
          {{"area.jhr", after.at("area.jhr")}},
          {{"area.jhr", after.at("area.jhr")},
           {"area.jdt", after.at("area.jdt")}},
          // A writer that adds the text and the index entry first: the
          // entry points past a headers' file not yet grown.
          {{"area.jdt", after.at("area.jdt")}},
          {{"area.jdt", after.at("area.jdt")},
           {"area.jdx", after.at("area.jdx")}},
      };
    } else {
      std::string header_old = after.at("area.sqd");
      header_old.replace(0, 256, before.at("area.sqd").substr(0, 256));
      steps = {
          {{"area.sqd", grown("area.sqd")}},
          {{"area.sqd", header_old}},
          {{"area.sqd", after.at("area.sqd")}},
          // The index entry first, past a data file not yet grown.
          {{"area.sqi", after.at("area.sqi")}},
          // The frame and its entry, the frame before not linked to it yet.
          {{"area.sqd", grown("area.sqd")}, {"area.sqi", after.at("area.sqi")}},
      };
    }
    steps.push_back(after);
    // And a writer that goes on with its text and index entry while the
    // index is opened.
    {
      SCOPED_TRACE(std::string(BaseKindName(kind)) + " going on");
      FakeFileSystem fs;
      for (const auto& [name, bytes] : steps[1]) fs[name].bytes = bytes;
      for (const auto& [name, bytes] : before) {
        if (!fs.Has(name)) fs[name].bytes = bytes;
      }
      const std::string index =
          kind == BaseKind::kJam ? "area.jdx" : "area.sqi";
      fs[index].on_open = [&] {
        fs[index].on_open = nullptr;
        for (const auto& [name, bytes] : after) fs[name].bytes = bytes;
      };
      auto base = OpenMessageBase(kind, fs, "area");
      EXPECT_EQ(ReadAll(*base).size(), 4u);
    }
    for (size_t step = 0; step < steps.size(); ++step) {
      SCOPED_TRACE(::testing::Message()
                   << BaseKindName(kind) << " step " << step + 1);
      FakeFileSystem fs;
      for (const auto& [name, bytes] : before) fs[name].bytes = bytes;
      for (const auto& [name, bytes] : steps[step]) fs[name].bytes = bytes;
      try {
        auto base = OpenMessageBase(kind, fs, "area");
        const std::vector<Read> read = ReadAll(*base);
        EXPECT_TRUE(read.size() == 3 || read.size() == 4) << read.size();
        // Before, after, or being written: never damage.
        for (const Read& r : read) EXPECT_EQ(r.damage.why, nullptr);
        base->CheckUnchanged();
      } catch (const RunError& error) {
        EXPECT_STREQ(error.words, kBaseChanging) << error.name;
      }
    }
  }
}

TEST(MessageBaseTest, APathNamesABase) {
  FakeFileSystem fs;
  // Naming a file here is enough to create it, and it can stay empty: AreaNamedBy asks only
  // whether a path exists.
  fs["jam.jhr"];
  fs["sq.sqd"];
  fs["folder"].type = EntryType::kOther;
  struct Case {
    const char* path;
    BaseKind kind;
    const char* named;
  } cases[] = {
      {"jam", BaseKind::kJam, "jam"},
      {"jam.jhr", BaseKind::kJam, "jam"},
      {"sq", BaseKind::kSquish, "sq"},
      {"sq.sqd", BaseKind::kSquish, "sq"},
      {"folder", BaseKind::kMsg, "folder"},
      {"none.jdx", BaseKind::kMsg, "none.jdx"},
  };
  // "none.jdx" has a base's ending but is not there, so the path is kept whole and taken for a
  // folder of messages.
  for (const Case& c : cases) {
    const NamedArea named = AreaNamedBy(fs, c.path);
    EXPECT_EQ(named.kind, c.kind) << c.path;
    EXPECT_EQ(named.path, c.named) << c.path;
  }
  EXPECT_EQ(PlaceOf("/var/spool/jam/ru.fido").folder, "/var/spool/jam");
  // PlaceOf splits at the last slash only and keeps dots, so ".fido" is not lost as if it were a
  // file ending.
  EXPECT_EQ(PlaceOf("/var/spool/jam/ru.fido").name, "ru.fido");
  EXPECT_EQ(PlaceOf("ru.fido").folder, ".");
  EXPECT_EQ(PlaceOf("/ru.fido").folder, "/");
}

}  // namespace
}  // namespace msgscan
