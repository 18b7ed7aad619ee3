// End-to-end: --stats over a folder and a JAM base, as a sysop's weekly
// cron line runs it: the text to post, the JSON, the page, the period, and
// an area left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "log_check.h"
#include "msgwrite/jam_writer.h"
#include "msgwrite/message_writer.h"
#include "msgwrite/squish_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

// A folder "ru.test" of five messages, one a day from the 21st (a
// Monday), one of them quoting and one undated, and a JAM base "jam" and
// a Squish base "sq" of three each, from two writers.
struct Areas {
  TempDir dir;
  Areas() {
    ::mkdir(dir.Path("ru.test").c_str(), 0755);
    const char* dates[] = {"21 Dec 26  09:00:00", "22 Dec 26  10:00:00",
                           "23 Dec 26  10:30:00", "24 Dec 26  23:59:00",
                           "no date at all"};
    const char* senders[] = {"Ann", "Bob", "ann", "Cid", "Bob"};
    for (int i = 0; i < 5; ++i) {
      const std::string body =
          i == 1 ? "AN> quoted\rAN> more\rmine\r" : "Hello there\r";
      dir.Write("ru.test/" + std::to_string(i + 1) + ".msg",
                msgwrite::WriteMessage(msgwrite::MakeMessage(
                    senders[i], "All", i % 2 ? "Re: Plans" : "Plans", dates[i],
                    msgwrite::EchomailText("RU.TEST", body, "2:5020/1"))));
    }
    std::vector<msgwrite::BaseMessage> base;
    for (int i = 0; i < 3; ++i) {
      msgwrite::BaseMessage m;
      m.from = i == 2 ? "Dan" : "Eve";
      m.to = "Ann";
      m.subject = "Jam talk";
      m.orig = "1:261/38";
      m.seconds = 1798200000 + i * 3600;  // 25 Dec 26 12:00:00, a Friday
      m.kludges = {"MSGID: 1:261/38 0000000" + std::to_string(i),
                   "PID: hpt/lnx 1.9"};
      m.text = "A line\r * Origin: A node (1:261/38)\r";
      base.push_back(m);
    }
    const msgwrite::JamFiles jam = msgwrite::WriteJam(base);
    dir.Write("jam.jhr", jam.jhr);
    dir.Write("jam.jdt", jam.jdt);
    dir.Write("jam.jdx", jam.jdx);
    // The same in a Squish base, dated in its own form.
    for (msgwrite::BaseMessage& m : base) {
      m.date_text = "25 Dec 26  12:00:00";
      m.dos_date = (46 << 9) | (12 << 5) | 25;
      m.dos_time = 12 << 11;
    }
    const msgwrite::SquishFiles squish = msgwrite::WriteSquish(base);
    dir.Write("sq.sqd", squish.sqd);
    dir.Write("sq.sqi", squish.sqi);
  }
  RunResult Run(std::vector<std::string> args) const {
    RunOptions options;
    options.dir = dir.path();
    options.args = std::move(args);
    options.env = {{"LANG", "C.UTF-8"}};
    return RunProgram(options);
  }
  std::map<std::string, std::string> Files() const { return dir.Files(); }
};

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

TEST(StatsEndToEnd, JsonOfEachAreaAndOfAll) {
  Areas areas;
  const auto before = areas.Files();
  const RunResult run =
      areas.Run({"--stats", "--json", "ru.test", "jam", "sq"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  const nlohmann::json& folder = lines[0];
  EXPECT_EQ(folder["area"], "ru.test");
  EXPECT_EQ(folder["messages"], 5);
  EXPECT_EQ(folder["undated"], 1);
  EXPECT_EQ(folder["first"], "2026-12-21");
  EXPECT_EQ(folder["last"], "2026-12-24");
  // Ann and ann are one; Bob's quoted lines are two of three.
  EXPECT_EQ(folder["senders"][0]["name"], "Ann");
  EXPECT_EQ(folder["senders"][0]["messages"], 2);
  EXPECT_EQ(folder["senders"][1]["name"], "Bob");
  EXPECT_EQ(folder["subjects"].size(), 1u);
  EXPECT_EQ(folder["subjects"][0]["subject"], "Plans");
  EXPECT_EQ(folder["subjects"][0]["messages"], 5);
  EXPECT_EQ(folder["nets"][0]["net"], "2:5020");
  EXPECT_EQ(folder["software"][0]["name"], "msgwrite");
  EXPECT_EQ(folder["weekday"], nlohmann::json::parse("[1,1,1,1,0,0,0]"));
  EXPECT_EQ(folder["hour"].size(), 24u);
  EXPECT_EQ(folder["hour"][23], 1);
  const nlohmann::json& jam = lines[1];
  EXPECT_EQ(jam["area"], "jam");
  EXPECT_EQ(jam["messages"], 3);
  EXPECT_EQ(jam["senders"][0]["name"], "Eve");
  EXPECT_EQ(jam["receivers"][0]["name"], "Ann");
  EXPECT_EQ(jam["nets"][0]["net"], "1:261");
  EXPECT_EQ(jam["software"][0]["name"], "hpt/lnx");
  EXPECT_EQ(jam["weekday"][4], 3);
  const nlohmann::json& squish = lines[2];
  EXPECT_EQ(squish["area"], "sq");
  EXPECT_EQ(squish["messages"], 3);
  EXPECT_EQ(squish["senders"], jam["senders"]);
  EXPECT_EQ(squish["nets"], jam["nets"]);
  EXPECT_EQ(squish["software"], jam["software"]);
  EXPECT_EQ(squish["weekday"][4], 3);
  const nlohmann::json& all = lines[3];
  EXPECT_TRUE(all["area"].is_null());
  EXPECT_EQ(all["messages"], 11);
  EXPECT_EQ(all["last"], "2026-12-25");
  // Statistics read in place and write nothing.
  EXPECT_EQ(areas.Files(), before);
}

// The text fits 79 columns; a period takes the days asked, both ends in.
TEST(StatsEndToEnd, TextAndPeriod) {
  Areas areas;
  const RunResult run = areas.Run(
      {"--stats", "--since=2026-12-22", "--until=2026-12-23", "ru.test"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Statistics of ru.test\n"
                         "  2 messages, "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2026-12-22 to 2026-12-23"), std::string::npos);
  EXPECT_NE(run.out.find("  1 undated"), std::string::npos);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
  }
  const RunResult refused = areas.Run({"--days=7", "ru.test"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--days goes with --stats"), std::string::npos)
      << refused.err;
}

// The statistics are for posting: a node's netmail, bad, dupe and local
// areas are left out, said in one line, unless --area names one.
TEST(StatsEndToEnd, ThePrivateAreasAreLeftOutUnlessNamed) {
  Areas areas;
  ::mkdir(areas.dir.Path("net").c_str(), 0755);
  areas.dir.Write("net/1.msg",
                  msgwrite::WriteMessage(msgwrite::MakeMessage(
                      "Private Writer", "Sysop", "Session password",
                      "22 Dec 26  10:00:00", "secret\r")));
  areas.dir.Write("config",
                  "Name Test BBS\nAddress 2:5020/1042 2:5020/1042.1\n"
                  "NetmailArea NETMAIL " +
                      areas.dir.Path("net") + "\nBadArea BAD " +
                      areas.dir.Path("net") + "\nEchoArea RU.TEST " +
                      areas.dir.Path("ru.test") +
                      " -d \"Tests of all kinds\"\n");
  const std::string config = "--areas=" + areas.dir.Path("config");
  RunResult run = areas.Run({"--stats", config});
  ASSERT_EQ(run.status, 0) << run.err;
  // An area is called by its name and description, never by the spool's
  // path.
  EXPECT_NE(run.out.find("Statistics of RU.TEST (Tests of all kinds)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find(areas.dir.path()), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Private Writer"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Session password"), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, "NETMAIL, BAD\n"), 1u) << run.out;
  EXPECT_NE(run.out.find("Statistics of RU.TEST"), std::string::npos);
  // JSON carries the areas counted alone.
  run = areas.Run({"--stats", "--json", config});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("NETMAIL"), std::string::npos) << run.out;
  // Named, an area is counted.
  run = areas.Run({"--stats", config, "--area=NETMAIL"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Private Writer"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Left out"), std::string::npos) << run.out;
  // The page says whose node it is, and leaves the private areas out too.
  run = areas.Run({"--stats", config, "--html=" + areas.dir.Path("p.html")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = areas.dir.Read("p.html");
  EXPECT_NE(page.find("<h1>Statistics of Test BBS, 2:5020/1042</h1>\n"
                      "<p class=\"totals\">5 messages in 1 area, "),
            std::string::npos)
      << page.substr(0, 2000);
  EXPECT_EQ(page.find("Private Writer"), std::string::npos);
  // The report leaves nothing out.
  run = areas.Run({"-q", config, "--area=NETMAIL"});
  EXPECT_NE(run.out.find("Private Writer"), std::string::npos) << run.out;
}

// Counted in characters, the same rules for every charset: writers of the
// same text in CP866, KOI8-R and UTF-8 write as much and quote as much,
// and a quote's initials of two- or three-byte characters stand within its
// first six characters all the same.
TEST(StatsEndToEnd, EveryCharsetIsCountedInCharacters) {
  TempDir dir;
  ::mkdir(dir.Path("ru").c_str(), 0755);
  const struct {
    const char* from;
    const char* chrs;
    std::string body;  // "ДС> цитата", "мой текст"; the last: " 山太> 引用"
  } writers[] = {
      {"Cp866 Writer", "CP866 2",
       "\x84\x91> \xe6\xa8\xe2\xa0\xe2\xa0\r\xac\xae\xa9 "
       "\xe2\xa5\xaa\xe1\xe2\r"},
      {"Koi8 Writer", "KOI8-R 2",
       "\xe4\xf3> \xc3\xc9\xd4\xc1\xd4\xc1\r\xcd\xcf\xca "
       "\xd4\xc5\xcb\xd3\xd4\r"},
      {"Utf8 Writer", "UTF-8 4",
       "\xd0\x94\xd0\xa1> \xd1\x86\xd0\xb8\xd1\x82\xd0\xb0\xd1\x82\xd0\xb0\r"
       "\xd0\xbc\xd0\xbe\xd0\xb9 \xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82\r"},
      {"Kanji Writer", "UTF-8 4",
       " \xe5\xb1\xb1\xe5\xa4\xaa> \xe5\xbc\x95\xe7\x94\xa8\r"
       "\xe7\xa7\x81\xe3\x81\xae\xe6\x96\x87\r"},
  };
  int number = 1;
  for (const auto& w : writers) {
    dir.Write("ru/" + std::to_string(number++) + ".msg",
              msgwrite::WriteMessage(msgwrite::MakeMessage(
                  w.from, "All", "Same", "22 Dec 26  10:00:00",
                  msgwrite::EchomailText("RU",
                                         std::string("\x01"
                                                     "CHRS: ") +
                                             w.chrs + "\r" + w.body,
                                         "2:5020/1"))));
  }
  RunOptions options;
  options.dir = dir.path();
  options.args = {"--stats", "--json", "ru"};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json area =
      nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
  std::map<std::string, nlohmann::json> senders;
  for (const nlohmann::json& s : area["senders"]) senders[s["name"]] = s;
  ASSERT_EQ(senders.size(), 4u) << run.out;
  for (const char* from : {"Cp866 Writer", "Koi8 Writer", "Utf8 Writer"}) {
    SCOPED_TRACE(from);
    // "ДС> цитата" and "мой текст": 19 characters, one line of two quoted.
    EXPECT_EQ(senders[from]["chars"], 19);
    EXPECT_EQ(senders[from]["original_chars"], 9);
    EXPECT_EQ(senders[from]["quoted"], 0.5);
  }
  EXPECT_EQ(senders["Utf8 Writer"]["bytes"], 35);  // as stored
  EXPECT_EQ(senders["Kanji Writer"]["quoted"], 0.5);
  EXPECT_EQ(senders["Kanji Writer"]["chars"], 10);
}

// Under --new, the statistics reader has its own state: the second run
// counts nothing, and the report's state is never touched.
TEST(StatsEndToEnd, NewKeepsItsOwnState) {
  Areas areas;
  ASSERT_EQ(areas.Run({"-q", "--new", "ru.test"}).status, 0);
  const std::string seen = areas.dir.Read(areas.dir.Own("ru.test", "echoseen"));
  ASSERT_FALSE(seen.empty());
  RunResult first = areas.Run({"--stats", "--new", "--json", "ru.test"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(JsonLines(first.out)[0]["messages"], 5);
  RunResult second = areas.Run({"--stats", "--new", "--json", "ru.test"});
  EXPECT_EQ(JsonLines(second.out)[0]["messages"], 0);
  EXPECT_TRUE(areas.dir.Exists(areas.dir.Own("ru.test", "echoseen", "stats")));
  EXPECT_EQ(areas.dir.Read(areas.dir.Own("ru.test", "echoseen")), seen);
}

// Whether `page` closes every element it opens, in order.
bool Balanced(const std::string& page, std::string& why) {
  static const char* kVoid[] = {"meta", "br", "hr", "img", "link", "input"};
  std::vector<std::string> open;
  for (size_t at = page.find('<'); at != std::string::npos;
       at = page.find('<', at + 1)) {
    const size_t end = page.find('>', at);
    if (end == std::string::npos) return (why = "an unended tag"), false;
    std::string tag = page.substr(at + 1, end - at - 1);
    if (tag.starts_with("!")) continue;
    const bool closing = tag.starts_with("/");
    if (closing) tag.erase(0, 1);
    const bool self = tag.ends_with("/");
    tag = tag.substr(0, tag.find_first_of(" /"));
    if (self ||
        std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid)) {
      continue;
    }
    if (!closing) {
      open.push_back(tag);
      continue;
    }
    if (open.empty() || open.back() != tag) {
      return (why = "</" + tag + "> closes " +
                    (open.empty() ? "nothing" : "<" + open.back() + ">")),
             false;
    }
    open.pop_back();
  }
  if (!open.empty()) return (why = "<" + open.back() + "> is left open"), false;
  return true;
}

// The page stands alone: every element closed, nothing fetched from
// outside, a chart of days and a heat map for each area and for all.
TEST(StatsEndToEnd, HtmlPageStandsAlone) {
  Areas areas;
  const RunResult run = areas.Run(
      {"--stats", "--html=" + areas.dir.Path("stats.html"), "ru.test", "jam"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Statistics of all areas"), std::string::npos);
  const std::string page = areas.dir.Read("stats.html");
  std::string why;
  EXPECT_TRUE(Balanced(page, why)) << why;
  for (const char* outside : {"src=", "href=", "url(", "@import", "<script",
                              "<link", "http://", "https://"}) {
    // The SVG namespace is a name, not a place the page goes to.
    std::string without = page;
    for (size_t at;
         (at = without.find("xmlns=\"http://www.w3.org/2000/svg\"")) !=
         std::string::npos;) {
      without.erase(at, 34);
    }
    EXPECT_EQ(without.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Count(page, "<svg class=\"days\""), 3u);
  EXPECT_EQ(Count(page, "<svg class=\"heat\""), 3u);
  // Two areas, the areas at a glance, and all of them.
  EXPECT_EQ(Count(page, "<section>"), 4u);
  EXPECT_NE(page.find("<caption>Areas by messages</caption>"),
            std::string::npos);
  EXPECT_FALSE(areas.dir.Exists("stats.html.new"));
}

// Every message is counted by its own date and in its own set, whatever
// its century and whatever its source: a date text of 1969 on its Sunday,
// a JAM base's of 2031 in 2031, and a tearline in CP866 decoded, in the
// text, the JSON and a page that stays valid UTF-8.
TEST(StatsEndToEnd, DatesOfAnyCenturyAndWordsInTheirOwnSet) {
  TempDir dir;
  ::mkdir(dir.Path("old").c_str(), 0755);
  const std::string golded =
      "\x8e\xe7\xa5\xad\xec \xaa\xe0\xe3\xe2\xae\xa9 GoldED";
  dir.Write("old/1.msg",
            msgwrite::WriteMessage(msgwrite::MakeMessage(
                "Neil", "All", "One small step", "20 Jul 69  20:17:40",
                "AREA:MOON\r\x01"
                "CHRS: CP866 2\rHello\r--- " +
                    golded + " 1.1.5\r * Origin: Base (2:5020/1)\r")));
  msgwrite::BaseMessage m;
  m.from = "Eve";
  m.to = "All";
  m.subject = "Later";
  m.orig = "2:5030/1997.3";
  m.seconds = 1938470400 + 22 * 3600;  // 2031-06-06 22:00, a Friday
  m.text = "Hi\r * Origin: A point (2:5030/1997.3)\r";
  const msgwrite::JamFiles jam = msgwrite::WriteJam({m});
  dir.Write("jam.jhr", jam.jhr);
  dir.Write("jam.jdt", jam.jdt);
  dir.Write("jam.jdx", jam.jdx);
  RunOptions options;
  options.dir = dir.path();
  options.env = {{"LANG", "C.UTF-8"}};
  options.args = {"--stats", "--json", "old", "jam"};
  const RunResult json = RunProgram(options);
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<nlohmann::json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 3u) << json.out;
  const nlohmann::json& old = lines[0];
  EXPECT_EQ(old["first"], "1969-07-20");
  EXPECT_EQ(old["weekday"], nlohmann::json::parse("[0,0,0,0,0,0,1]"));
  EXPECT_EQ(old["hour"][20], 1);
  EXPECT_EQ(old["software"][0]["name"], "Очень крутой GoldED");
  const nlohmann::json& later = lines[1];
  EXPECT_EQ(later["first"], "2031-06-06");
  EXPECT_EQ(later["weekday"], nlohmann::json::parse("[0,0,0,0,1,0,0]"));
  EXPECT_EQ(later["hour"][22], 1);
  EXPECT_EQ(later["nets"][0]["net"], "2:5030");
  EXPECT_EQ(lines[2]["first"], "1969-07-20");
  EXPECT_EQ(lines[2]["last"], "2031-06-06");

  options.args = {"--stats", "--html=" + dir.Path("page.html"), "old", "jam"};
  const RunResult text = RunProgram(options);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("1969-07-20 to 1969-07-20"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Очень крутой GoldED"), std::string::npos);
  const std::string page = dir.Read("page.html");
  EXPECT_NE(page.find("Очень крутой GoldED"), std::string::npos);
  // Invalid UTF-8 cannot be written as JSON.
  EXPECT_NO_THROW(nlohmann::json(page).dump());
}

// The page is made as a new file of the program's own: a FILE.new that
// someone planted is left as it is, with what it holds, and the page is
// readable by all; a FILE that is a link or no regular file is not
// replaced (status 2, said).
TEST(StatsEndToEnd, ThePageIsNobodyElses) {
  Areas areas;
  const std::string page = areas.dir.Path("stats.html");
  areas.dir.Write("stats.html.new", "<script>planted</script>");
  ::chmod(areas.dir.Path("stats.html.new").c_str(), 0666);
  const RunResult run = areas.Run({"--stats", "--html=" + page, "ru.test"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(areas.dir.Read("stats.html.new"), "<script>planted</script>");
  const std::string written = areas.dir.Read("stats.html");
  EXPECT_EQ(written.find("planted"), std::string::npos);
  EXPECT_NE(written.find("<svg"), std::string::npos);
  EXPECT_FALSE(areas.dir.Exists("stats.html.new.1"));
  struct stat st {};
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  // Readable by all, writable by its owner alone (less the umask).
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~umask);

  // A link in FILE's place is not followed, nor replaced.
  const std::string link = areas.dir.Path("link.html");
  ASSERT_EQ(::symlink(areas.dir.Path("elsewhere").c_str(), link.c_str()), 0);
  const RunResult refused = areas.Run({"--stats", "--html=" + link, "ru.test"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("not a regular file"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(areas.dir.Exists("elsewhere"));
  struct stat lst {};
  ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

}  // namespace
}  // namespace msgscan::testing
