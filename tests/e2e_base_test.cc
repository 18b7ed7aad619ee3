// End-to-end: JAM and Squish bases read in place, as areas of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_check.h"
#include "msgwrite/jam_writer.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/squish_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

using msgwrite::BaseMessage;

enum class Kind { kJam, kSquish };

const char* Name(Kind kind) { return kind == Kind::kJam ? "jam" : "squish"; }

// The base's files and their bytes.
std::vector<std::pair<std::string, std::string>> BaseFiles(
    Kind kind, const std::vector<BaseMessage>& messages) {
  if (kind == Kind::kJam) {
    const msgwrite::JamFiles f =
        msgwrite::WriteJam(messages, 1, static_cast<uint32_t>(messages.size()));
    return {{"area.jhr", f.jhr}, {"area.jdt", f.jdt}, {"area.jdx", f.jdx}};
  }
  const msgwrite::SquishFiles f = msgwrite::WriteSquish(messages);
  return {{"area.sqd", f.sqd}, {"area.sqi", f.sqi}};
}

void WriteBase(const TempDir& dir, Kind kind,
               const std::vector<BaseMessage>& messages) {
  for (const auto& [name, bytes] : BaseFiles(kind, messages)) {
    dir.Write(name, bytes);
  }
}

std::string ReadBase(const TempDir& dir, Kind kind) {
  std::string all;
  for (const auto& [name, bytes] : BaseFiles(kind, {})) all += dir.Read(name);
  return all;
}

// 25 Dec 26 in both date forms, `minute` minutes past noon.
BaseMessage Dated(BaseMessage m, int minute) {
  m.seconds = 1798200000 + 60 * minute;
  m.dos_date = (46 << 9) | (12 << 5) | 25;
  m.dos_time = static_cast<uint16_t>((12 << 11) | (minute << 5));
  return m;
}

BaseMessage Message(const std::string& from, int minute,
                    const std::string& text = "Hello\r") {
  BaseMessage m;
  m.from = from;
  m.to = "Sysop";
  m.subject = "About " + from;
  m.text = text;
  return Dated(m, minute);
}

// The record lines of a log, its header line left out.
std::string RecordLines(const std::string& log) {
  return log.substr(std::min(log.size(), log.find("\r\n") + 2));
}

// A base reports what a folder of the same messages reports, line for
// line, in number order and without the deleted ones; its log lies beside
// it, nothing is gathered and its files are not touched.
TEST(BaseEndToEnd, ReportsWhatAFolderOfItsMessagesWould) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    std::vector<BaseMessage> messages;
    ::mkdir(dir.Path("folder").c_str(), 0755);
    int file = 1;
    for (int i = 0; i < 120; ++i) {
      // Texts on both sides of the stream's chunks, some long fields.
      BaseMessage m = Message("Sender " + std::to_string(i), i % 60,
                              std::string(3950 + 3 * i, 'x') + "\r");
      if (i % 7 == 0) m.subject = std::string(80, 's');
      m.deleted = i % 10 == 5;
      messages.push_back(m);
      if (m.deleted) continue;
      char date[24];
      std::snprintf(date, sizeof date, "25 Dec 26  12:%02d:00", i % 60);
      char name[16];
      std::snprintf(name, sizeof name, "%04d.msg", file++);
      dir.Write(std::string("folder/") + name,
                msgwrite::WriteMessage(msgwrite::MakeMessage(
                    m.from, m.to, m.subject, date, m.text)));
    }
    WriteBase(dir, kind, messages);
    const std::string before = ReadBase(dir, kind);

    RunOptions options;
    options.dir = dir.path();
    options.args = {"area", "folder"};
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string base_log = dir.Read(dir.Own("area"));
    EXPECT_EQ(CountRecordLines(base_log), 108);
    EXPECT_EQ(RecordLines(base_log), RecordLines(dir.Read(dir.Own("folder"))));
    EXPECT_NE(run.out.find("==> area <==\r\n"), std::string::npos);
    EXPECT_FALSE(dir.Exists("echotxt"));
    EXPECT_FALSE(dir.Exists("echolog"));
    EXPECT_EQ(ReadBase(dir, kind), before);
  }
}

// --json names the base and the number, and takes the charset, the
// addresses and the zone offset from the base's own fields and kludges.
TEST(BaseEndToEnd, JsonLinesOfABase) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    BaseMessage net = Message("\x88\xa2\xa0\xad", 5);  // "Ivan" in CP866
    net.orig = "2:5020/1042.33";
    net.dest = "2:451/11.7";  // a point, which only TOPT names
    net.kludges = {"MSGID: 2:5020/1042.33 1a2b3c4d", "CHRS: CP866 2",
                   "TZUTC: 0300"};
    BaseMessage echo =
        Message("Echo Writer", 6, "Hi\r * Origin: Node (2:5020/7)\r");
    echo.orig = "2:5020/7";
    if (kind == Kind::kJam) {
      echo.seen_by = {"5020/7"};
    } else {
      echo.text += "SEEN-BY: 5020/7\r";
    }
    BaseMessage gone = Message("Gone", 7);
    gone.deleted = true;
    // Echomail written at a point, in 2030: its zone and its century are
    // the base's own.
    BaseMessage far =
        Message("Far Point", 8, "Hi\r * Origin: P (2:5030/1997.3)\r");
    far.orig = "2:5030/1997.3";
    far.seconds = 1906934400;                 // 2030-06-06 00:00:00
    far.dos_date = (50 << 9) | (6 << 5) | 6;  // the same day
    far.dos_time = 0;
    WriteBase(dir, kind, {gone, net, echo, far});
    const std::string before = ReadBase(dir, kind);
    RunOptions options;
    options.dir = dir.path();
    options.args = {"--json", kind == Kind::kJam ? "area.jhr" : "area"};
    options.env = {{"MSGSCAN_NAMES", "Sysop"}};
    const RunResult run = RunProgram(options);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) {
      objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3u) << run.out;
    const nlohmann::json& a = objects[0];
    EXPECT_EQ(a["base"], Name(kind));
    // JAM numbers every index entry; Squish's index holds no deleted one.
    EXPECT_EQ(a["number"], kind == Kind::kJam ? 2 : 1);
    EXPECT_EQ(a["from"], "Иван");
    EXPECT_EQ(a["charset_from"], "kludge");
    EXPECT_EQ(a["orig"], "2:5020/1042.33");
    EXPECT_EQ(a["dest"], "2:451/11.7");
    EXPECT_EQ(a["msgid"], "2:5020/1042.33 1a2b3c4d");
    EXPECT_EQ(a["date_iso"], "2026-12-25T12:05:00+03:00");
    EXPECT_EQ(a["tz_offset_minutes"], 180);
    EXPECT_EQ(a["personal"], true);  // to the sysop's name
    const nlohmann::json& b = objects[1];
    EXPECT_EQ(b["number"], kind == Kind::kJam ? 3 : 2);
    EXPECT_EQ(b["orig"], "2:5020/7");
    EXPECT_TRUE(b["dest"].is_null());
    EXPECT_FALSE(b.contains("file"));
    const nlohmann::json& c = objects[2];
    EXPECT_EQ(c["date"], "06 Jun 30  00:00:00");
    EXPECT_EQ(c["date_iso"], "2030-06-06T00:00:00");
    EXPECT_EQ(c["orig"], "2:5030/1997.3");
    EXPECT_TRUE(c["dest"].is_null());
    EXPECT_EQ(ReadBase(dir, kind), before);
  }
}

// --new keeps the base's state beside it: a second run finds nothing new,
// and after a message is added only that one.
TEST(BaseEndToEnd, NewMessagesOfABase) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    std::vector<BaseMessage> messages = {Message("One", 1), Message("Two", 2)};
    WriteBase(dir, kind, messages);
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", "--new", "area"};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "About "), 2u) << run.out;
    EXPECT_TRUE(dir.Exists(dir.Own("area", "echoseen")));
    EXPECT_FALSE(dir.Exists("area.echoseen"));
    const std::string before = ReadBase(dir, kind);
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBase(dir, kind), before);
    messages.push_back(Message("Three", 3));
    WriteBase(dir, kind, messages);
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "About "), 1u) << run.out;
    EXPECT_NE(run.out.find("About Three"), std::string::npos);
    EXPECT_EQ(Count(dir.Read(dir.Own("area")), "About "), 3u);
    // --show-log of the base finds its log in the state folder.
    options.args = {"--show-log", "area"};
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "About "), 3u) << run.out;
  }
}

// --new knows a base's message by the content a stored message of it would
// hold (its fields, its addresses, its kludges as kludge lines, the zones
// and points as INTL, FMPT and TOPT, the lines after its text): the state
// of a folder of those stored messages finds nothing new in the base, so a
// state written before still knows every message.
TEST(BaseEndToEnd, NewKnowsABasesMessageAsItsStoredMessage) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    BaseMessage net = Message("Ivan", 5, "Privet\r");
    net.orig = "2:5020/1042.33";
    net.dest = "2:451/11.7";
    net.kludges = {"MSGID: 2:5020/1042.33 1a2b3c4d"};
    BaseMessage echo =
        Message("Echo Writer", 6, "Hi\r * Origin: N (2:5020/7)\r");
    echo.orig = "2:5020/7";
    if (kind == Kind::kJam) {
      echo.seen_by = {"5020/7"};
      echo.path = {"5020/7"};
    } else {
      echo.text += "SEEN-BY: 5020/7\r\x01PATH: 5020/7\r";
    }
    WriteBase(dir, kind, {net, echo});
    // The same two as stored messages.
    ::mkdir(dir.Path("folder").c_str(), 0755);
    msgwrite::StoredMessage stored_net = msgwrite::MakeMessage(
        "Ivan", "Sysop", "About Ivan", "25 Dec 26  12:05:00",
        "\x01MSGID: 2:5020/1042.33 1a2b3c4d\r\x01INTL 2:451/11 2:5020/1042\r"
        "\x01"
        "FMPT 33\r\x01TOPT 7\rPrivet\r");
    stored_net.numbers[msgwrite::kOrigNet] = 5020;
    stored_net.numbers[msgwrite::kOrigNode] = 1042;
    stored_net.numbers[msgwrite::kDestNet] = 451;
    stored_net.numbers[msgwrite::kDestNode] = 11;
    msgwrite::StoredMessage stored_echo = msgwrite::MakeMessage(
        "Echo Writer", "Sysop", "About Echo Writer", "25 Dec 26  12:06:00",
        "Hi\r * Origin: N (2:5020/7)\rSEEN-BY: 5020/7\r\x01PATH: 5020/7\r");
    stored_echo.numbers[msgwrite::kOrigNet] = 5020;
    stored_echo.numbers[msgwrite::kOrigNode] = 7;
    dir.Write("folder/1.msg", msgwrite::WriteMessage(stored_net));
    dir.Write("folder/2.msg", msgwrite::WriteMessage(stored_echo));
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", "--new", "folder"};
    RunResult run = RunProgram(options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "About "), 2u) << run.out;
    // A state beside the base, as earlier versions kept it, is taken over.
    dir.Write("area.echoseen", dir.Read(dir.Own("folder", "echoseen")));
    options.args = {"-q", "--new", "area"};
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");  // nothing new
  }
}

// A busy JAM area as crashmail leaves it (its count of active messages
// garbage past 128 messages) with posts jamnntpd took (SubfieldLen 8 bytes
// too long) is reported whole, with nothing said.
TEST(BaseEndToEnd, ABaseAsItsTossersWriteIt) {
  TempDir dir;
  std::vector<BaseMessage> messages;
  for (int i = 0; i < 133; ++i) {
    BaseMessage m = Message("Sender " + std::to_string(i), i % 60);
    m.subfield_slack = i % 10 == 3 ? 8 : 0;
    messages.push_back(m);
  }
  const msgwrite::JamFiles f = msgwrite::WriteJam(messages, 1, 0, 4227595141u);
  dir.Write("area.jhr", f.jhr);
  dir.Write("area.jdt", f.jdt);
  dir.Write("area.jdx", f.jdx);
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", "area"};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("area"))), 133);
}

// A damaged message is that message's alone: it is left out and said once
// on standard error (file, byte, message number), the base's other
// messages are reported and the status stands; under --new it is said in
// the run that first meets it, and reported once it reads again.
TEST(BaseEndToEnd, ADamagedMessageIsLeftOutAndSaidOnce) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    WriteBase(dir, kind,
              {Message("One", 1), Message("Two", 2), Message("Three", 3)});
    const std::string file = kind == Kind::kJam ? "area.jhr" : "area.sqd";
    const std::string signature =
        kind == Kind::kJam ? std::string("JAM\0", 4) : "SD\xae\xaf";
    const std::string good = dir.Read(file);
    // The second message's signature.
    const size_t first = good.find(signature, kind == Kind::kJam ? 4 : 256);
    const size_t second = good.find(signature, first + 4);
    ASSERT_NE(second, std::string::npos);
    std::string bytes = good;
    bytes[second] = 'X';
    dir.Write(file, bytes);
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", "--new", "area"};
    const std::string said =
        "msgscan: area: " + file + " at byte " + std::to_string(second) +
        " is damaged: " +
        (kind == Kind::kJam ? "a message header's signature is wrong"
                            : "a frame's signature is wrong") +
        ": message 2 is left out\n";
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, said);
    EXPECT_NE(run.out.find("\r\nOne "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\nThree "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Two "), std::string::npos) << run.out;
    // The next hour says nothing of it.
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    // Mended, it is reported once.
    dir.Write(file, good);
    run = RunProgram(options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Count(run.out, "\r\nTwo "), 1u) << run.out;
    EXPECT_EQ(RunProgram(options).out, "");
    // Without --new, every run says it; a summary counts it.
    dir.Write(file, bytes);
    ::mkdir(dir.Path("next").c_str(), 0755);
    dir.Write("next/1.msg",
              msgwrite::WriteMessage(msgwrite::MakeMessage(
                  "Next", "All", "s", "25 Dec 26  12:00:00", "x\r")));
    options.args = {"area", "next"};
    run = RunProgram(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, said);
    EXPECT_NE(run.out.find(
                  "\r\n  area         2  ok, 1 damaged message left out\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("2 areas, 3 messages, 1 damaged, 0 failed"),
              std::string::npos)
        << run.out;
  }
}

// Damage that leaves no message readable is the area's failure, said once
// on standard error, in a word in the summary; the next area goes on.
TEST(BaseEndToEnd, ADamagedBaseIsItsAreasFailure) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    WriteBase(dir, kind, {Message("One", 1), Message("Two", 2)});
    const std::string file = kind == Kind::kJam ? "area.jhr" : "area.sqd";
    std::string bytes = dir.Read(file);
    bytes[0] = 'X';  // the base header
    dir.Write(file, bytes);
    const std::string before = ReadBase(dir, kind);
    ::mkdir(dir.Path("next").c_str(), 0755);
    dir.Write("next/1.msg",
              msgwrite::WriteMessage(msgwrite::MakeMessage(
                  "Next", "All", "s", "25 Dec 26  12:00:00", "x\r")));
    RunOptions options;
    options.dir = dir.path();
    options.args = {"area", "next"};
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 65);
    EXPECT_NE(run.err.find("msgscan: area: " + file + " at byte "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.out.find("Next "), std::string::npos);
    // The summary says it in a word; the reason went to standard error.
    EXPECT_NE(run.out.find("\r\n  area         0  damaged\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadBase(dir, kind), before);
  }
}

// Writes `next` over `old` as a tosser adds messages: with `tail`, what
// lies past the old end; otherwise the bytes that changed before it, from
// the end (the header last).
void Grow(const TempDir& dir, const std::string& name, const std::string& old,
          const std::string& next, bool tail) {
  const int fd = ::open(dir.Path(name).c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  if (tail) {
    ASSERT_EQ(::pwrite(fd, next.data() + old.size(), next.size() - old.size(),
                       static_cast<off_t>(old.size())),
              static_cast<ssize_t>(next.size() - old.size()));
  }
  for (size_t at = old.size(); !tail && at-- > 0;) {
    if (old[at] != next[at]) {
      ASSERT_EQ(::pwrite(fd, &next[at], 1, static_cast<off_t>(at)), 1);
    }
  }
  ::close(fd);
}

// While a writer adds messages, every run reports the base as it was at
// one moment, or says it changed: never a mix of two states.
TEST(BaseEndToEnd, AWriterAddingMessagesIsNeverMixedIn) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    std::vector<BaseMessage> messages;
    for (int i = 0; i < 400; ++i)
      messages.push_back(Message("M" + std::to_string(i), i % 60));
    size_t count = 200;
    WriteBase(dir, kind, {messages.begin(), messages.begin() + count});
    std::atomic<bool> done = false;
    std::thread writer([&] {
      while (!done && count < messages.size()) {
        const auto old =
            BaseFiles(kind, {messages.begin(), messages.begin() + count});
        const auto next =
            BaseFiles(kind, {messages.begin(), messages.begin() + count + 1});
        // JAM: the text, the header, the index; Squish: the frame, the
        // index. Then the links and the base header.
        const std::vector<size_t> order = kind == Kind::kJam
                                              ? std::vector<size_t>{1, 0, 2}
                                              : std::vector<size_t>{0, 1};
        for (bool tail : {true, false}) {
          for (size_t f : order) {
            Grow(dir, old[f].first, old[f].second, next[f].second, tail);
          }
        }
        ++count;
      }
    });
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", "area"};
    int changed = 0;
    for (int run_number = 0; run_number < 30; ++run_number) {
      const RunResult run = RunProgram(options);
      if (run.status == 70) {
        EXPECT_EQ(run.err, std::string("msgscan: area: area.") +
                               (kind == Kind::kJam ? "jhr" : "sqd") +
                               ": the tosser is writing it; try again\n");
        ++changed;
        continue;
      }
      EXPECT_EQ(run.status, 0) << run.err;
      // The lines are those of the first N messages, N at least the start.
      std::istringstream lines(run.out);
      std::string line;
      std::getline(lines, line);  // the title
      std::getline(lines, line);  // the header
      size_t n = 0;
      bool mixed = false;
      while (std::getline(lines, line) && !mixed) {
        mixed = n >= messages.size() ||
                line.substr(0, 18) !=
                    (messages[n].from + std::string(18, ' ')).substr(0, 18);
        ++n;
      }
      EXPECT_FALSE(mixed) << "line " << n;
      EXPECT_GE(n, 200u);
    }
    done = true;
    writer.join();
    RecordProperty(std::string(Name(kind)) + "_changed", changed);
  }
}

// A base message's text (and a Squish frame's control info) is read in
// pieces: one whose header claims 1 GiB (in a sparse file) costs no more
// memory than any other.
TEST(BaseEndToEnd, ALongTextCostsNoMemory) {
  TempDir dir;
  msgwrite::JamFiles f =
      msgwrite::WriteJam({Message("Short", 1), Message("Long Claim", 2)});
  // The second header: its text's length says 1 GiB, which the texts' file
  // holds as a hole.
  const size_t second = f.jhr.rfind(std::string("JAM\0", 4));
  const uint32_t length = 1u << 30;
  for (int i = 0; i < 4; ++i) {
    f.jhr[second + 64 + i] = static_cast<char>(length >> (8 * i));
  }
  dir.Write("area.jhr", f.jhr);
  dir.Write("area.jdx", f.jdx);
  dir.Write("area.jdt", f.jdt);
  uint32_t text_at = 0;
  for (int i = 0; i < 4; ++i) {
    text_at |= uint32_t{static_cast<unsigned char>(f.jhr[second + 60 + i])}
               << (8 * i);
  }
  ASSERT_EQ(::truncate(dir.Path("area.jdt").c_str(),
                       static_cast<off_t>(text_at) + (1ll << 30)),
            0);
  // A Squish base whose last frame claims a message of 1 GiB, its control
  // info and text a hole.
  msgwrite::SquishFiles q =
      msgwrite::WriteSquish({Message("Short", 1), Message("Long Claim", 2)});
  const size_t frame =
      static_cast<size_t>(static_cast<unsigned char>(q.sqi[12]) |
                          static_cast<unsigned char>(q.sqi[13]) << 8 |
                          static_cast<unsigned char>(q.sqi[14]) << 16);
  for (size_t field : {size_t{12}, size_t{16}}) {
    for (int i = 0; i < 4; ++i) {
      q.sqd[frame + field + i] = static_cast<char>(length >> (8 * i));
    }
  }
  const uint32_t control = length / 2;  // 512 MiB of "kludges"
  for (int i = 0; i < 4; ++i) {
    q.sqd[frame + 20 + i] = static_cast<char>(control >> (8 * i));
  }
  dir.Write("area.sqd", q.sqd);
  dir.Write("area.sqi", q.sqi);
  ASSERT_EQ(::truncate(dir.Path("area.sqd").c_str(),
                       static_cast<off_t>(frame + 28) + (1ll << 30)),
            0);
  RunOptions options;
  options.dir = dir.path();
#ifndef MSGSCAN_SANITIZED
  // The sanitizers map far more than this for themselves.
  options.address_space_limit = 300ll << 20;
#endif
  for (const char* base : {"area.jhr", "area.sqd"}) {
    options.args = {"--json", base};
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << base << ": " << run.err;
    EXPECT_EQ(Count(run.out, "\"from\":"), 2u) << run.out;
    EXPECT_NE(run.out.find("Long Claim"), std::string::npos) << base;
  }
}

// An index of more than its base holds (a hole of 2 GiB in a sparse file)
// fails at its first entry that leads nowhere: its claims cost neither the
// memory nor the time of reading it all.
TEST(BaseEndToEnd, AnIndexOfMoreThanItsBaseHoldsFailsAtOnce) {
  for (Kind kind : {Kind::kJam, Kind::kSquish}) {
    SCOPED_TRACE(Name(kind));
    TempDir dir;
    std::vector<BaseMessage> messages;
    for (int i = 0; i < 5; ++i) messages.push_back(Message("M", i));
    WriteBase(dir, kind, messages);
    const std::string index = kind == Kind::kJam ? "area.jdx" : "area.sqi";
    ASSERT_EQ(::truncate(dir.Path(index).c_str(), 2ll << 30), 0);
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", "area"};
#ifndef MSGSCAN_SANITIZED
    options.address_space_limit = 300ll << 20;
#endif
    const RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 65) << run.err;
    EXPECT_NE(run.err.find(index + " at byte "), std::string::npos) << run.err;
  }
}

// A base whose name leaves no room for the names of its own files beside
// it fails at the start, the same with --new or without, and nothing is
// made.
TEST(BaseEndToEnd, ANameTooLongForItsOwnFilesFailsAtTheStart) {
  TempDir dir;
  const std::string name(245, 'n');
  const msgwrite::JamFiles f = msgwrite::WriteJam({Message("One", 1)});
  dir.Write(name + ".jhr", f.jhr);
  dir.Write(name + ".jdt", f.jdt);
  dir.Write(name + ".jdx", f.jdx);
  for (bool fresh : {false, true}) {
    RunOptions options;
    options.dir = dir.path();
    options.args = {"-q", name};
    if (fresh) options.args.push_back("--new");
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 76) << fresh;
    EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err;
    EXPECT_EQ(dir.List().size(), 3u) << fresh;
  }
}

// Another run reading a base is said as that: its lock is on the base's
// own folder of the state folder, not on the base's folder.
TEST(BaseEndToEnd, AnotherRunReadingTheBaseIsSaid) {
  TempDir dir;
  WriteBase(dir, Kind::kJam, {Message("One", 1)});
  RunOptions options;
  options.dir = dir.path();
  options.args = {"area"};
  ASSERT_EQ(RunProgram(options).status, 0);
  const int held = ::open(dir.Path(dir.Own("area", "")).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  options.env = {{"MSGSCAN_LOCK_WAIT", "0"}};
  const RunResult run = RunProgram(options);
  ::close(held);
  EXPECT_EQ(run.status, 70);
  EXPECT_EQ(run.err, "msgscan: area: another run is reading this base\n");
}

// Two areas of one run never share a file of their own: a folder named
// twice would log into one log and keep one state; the second is left
// out, said, and the status is 2. A JAM and a Squish base at one path are
// two areas, each with its own.
TEST(BaseEndToEnd, TwoAreasNeverShareTheirFiles) {
  TempDir dir;
  WriteBase(dir, Kind::kJam, {Message("Jam One", 1), Message("Jam Two", 2)});
  WriteBase(dir, Kind::kSquish, {Message("Squish One", 3)});
  ::mkdir(dir.Path("folder").c_str(), 0755);
  dir.Write("folder/1.msg",
            msgwrite::WriteMessage(msgwrite::MakeMessage(
                "Folder One", "All", "s", "25 Dec 26  12:00:00", "x\r")));
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", "--new", "area.jhr", "area.sqd", "folder", "./folder"};
  for (int run = 0; run < 3; ++run) {
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.find("(squish) would share"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("msgscan: ./folder (msg) would share " +
                              dir.Path(".state/folder-")),
              std::string::npos)
        << result.err;
  }
  // Each message logged once, over three --new runs, in each area's own
  // log.
  std::multiset<int> lines;
  for (const auto& entry :
       std::filesystem::directory_iterator(dir.Path(".state"))) {
    lines.insert(CountRecordLines(
        dir.Read(".state/" + entry.path().filename().string() + "/echolog")));
  }
  EXPECT_EQ(lines, (std::multiset<int>{1, 1, 2}));
}

// Nothing of ours is made where no base is: not beside a file that is no
// base (a config's typo naming /etc/passwd), not as "DIR/.echolog" for a
// path that ends in "/".
TEST(BaseEndToEnd, NothingIsMadeWhereNoBaseIs) {
  TempDir dir;
  ::mkdir(dir.Path("etc").c_str(), 0755);
  dir.Write("etc/passwd", "root:x:0:0\n");
  dir.Write("config", "EchoArea ETC " + dir.Path("etc/passwd") +
                          " -b jam\nEchoArea DIR " + dir.Path("etc") +
                          "/ -b squish\n");
  RunOptions options;
  options.dir = dir.path();
  options.args = {"-q", "--new", "--areas=" + dir.Path("config")};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>({"config", "etc"}));
  std::vector<std::string> etc;
  for (const auto& entry :
       std::filesystem::directory_iterator(dir.Path("etc"))) {
    etc.push_back(entry.path().filename());
  }
  EXPECT_EQ(etc, std::vector<std::string>({"passwd"}));
}

// --list-areas names each base's kind, a base the tosser has not made yet
// (its folder is there) as such, and one whose folder is not there as
// missing; --areas scans the JAM and Squish areas, and a base not made yet
// is empty.
TEST(BaseEndToEnd, TheConfigsBasesAreListedAndScanned) {
  TempDir dir;
  WriteBase(dir, Kind::kJam, {Message("Jam Writer", 1)});
  dir.Write("config", "EchoArea JAM.AREA " + dir.Path("area") +
                          " -b Jam\nEchoArea SQ.NEW " + dir.Path("new") +
                          " -b Squish\nEchoArea SQ.GONE " +
                          dir.Path("gone/base") + " -b Squish\n");
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--list-areas", "--areas=" + dir.Path("config")};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.out, "scan     JAM.AREA  " + dir.Path("area") +
                         "       (a JAM message base)\n"
                         "scan     SQ.NEW    " +
                         dir.Path("new") +
                         "        (not created yet)\n"
                         "missing  SQ.GONE   " +
                         dir.Path("gone/base") + "  (no such folder)\n");
  options.args = {"-q", "--areas=" + dir.Path("config"), "--area=sq.new"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(dir.Exists("new.echolog"));
  EXPECT_FALSE(dir.Exists(".state"));
  options.args = {"--areas=" + dir.Path("config"), "--area=jam.*"};
  run = RunProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Jam Writer"), std::string::npos);
  EXPECT_EQ(CountRecordLines(dir.Read(dir.Own("JAM.AREA"))), 1);
}

}  // namespace
}  // namespace msgscan::testing
