// End-to-end against a real tosser: Debian's crashmail exports echomail and
// netmail from JAM areas this test writes into a BinkleyTerm-style outbound
// for two links, packed with zip. msgscan's view of that outbound is held
// against crashlistout's listing of it (every file, its address, flavour
// and size), and the messages msgscan finds in its bundles and packets
// against the ones written. Without crashmail, crashlistout or zip the test
// is skipped, unless MSGSCAN_CRASHMAIL_REQUIRED is set (.ci/run installs
// them): `ctest -L crashmail`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "msgwrite/jam_writer.h"
#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

// The program `name` on the PATH; empty when there is none.
std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string file = dir + "/" + name;
    if (::access(file.c_str(), X_OK) == 0) return file;
  }
  return "";
}

constexpr char kUs[] = "2:5020/1";
constexpr char kLinkA[] = "2:5020/100";  // takes its netmail packed
constexpr char kLinkB[] = "2:5020/200";  // and its point 2:5020/200.1

// JAM's attribute bits.
constexpr uint32_t kLocal = 0x1;
constexpr uint32_t kCrash = 0x100;
constexpr uint32_t kTypeEcho = 0x1000000;
constexpr uint32_t kTypeNet = 0x2000000;

// crashmail misreads a JAM base's numbers that have a byte of 0x80 or more
// below the top one, so each header and text begins at 64 KB multiples and
// every date is one whose low bytes are under 0x80.
constexpr uint32_t kAlign = 0x10000;
constexpr uint32_t kFirstDate = 0x6B2B0000;  // 3 Jan 2027, 16:00 UTC

// A message written to an area, and the links it is for.
struct Written {
  msgwrite::BaseMessage m;
  std::string echo;  // empty for netmail
  std::vector<std::string> links;
};

// Printable text of `size` bytes, in lines, that zip cannot shrink much.
std::string NoisyText(size_t size) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
  std::string text;
  uint32_t x = 12345;
  while (text.size() < size) {
    x = x * 1103515245 + 12345;
    text += (text.size() % 72 == 71) ? '\r' : kLetters[(x >> 16) % 64];
  }
  text.back() = '\r';
  return text;
}

std::vector<Written> Messages() {
  std::vector<Written> all;
  uint32_t n = 0;
  auto add = [&](const std::string& echo, const std::string& to,
                 const std::string& dest, const std::string& subject,
                 uint32_t attribute, std::vector<std::string> links) {
    Written w;
    w.echo = echo;
    w.links = std::move(links);
    w.m.from = "Ann Local";
    w.m.to = to;
    w.m.subject = subject;
    w.m.orig = kUs;
    w.m.dest = dest;
    w.m.seconds = kFirstDate + (n << 8);
    w.m.kludges = {"MSGID: " + std::string(kUs) + " 6b2b00" +
                   std::to_string(10 + n)};
    w.m.text = "Text " + std::to_string(n) + "\r";
    w.m.attribute = kLocal | attribute;
    w.m.align = kAlign;
    ++n;
    all.push_back(std::move(w));
  };
  add("TEST.ECHO", "All", "", "First", kTypeEcho, {kLinkA, kLinkB});
  add("TEST.ECHO", "All", "", "Large", kTypeEcho, {kLinkA, kLinkB});
  // About 1.5 MB packed, so that crashlistout's sizes (whole megabytes)
  // tell something.
  all.back().m.text = NoisyText(0x200000);
  add("TEST.ECHO", "Bob", "", "Third", kTypeEcho, {kLinkA, kLinkB});
  add("TEST.TWO", "All", "", "Only B", kTypeEcho, {kLinkB});
  add("", "Sysop A", kLinkA, "Net to A", kTypeNet, {kLinkA});
  add("", "Point", "2:5020/200.1", "Net to a point", kTypeNet, {kLinkB});
  add("", "Sysop B", kLinkB, "Crash to B", kTypeNet | kCrash, {kLinkB});
  return all;
}

void WriteArea(const TempDir& dir, const std::string& base,
               const std::vector<Written>& all, bool netmail) {
  std::vector<msgwrite::BaseMessage> messages;
  for (const Written& w : all) {
    if (w.echo.empty() == netmail && (netmail || base.ends_with(w.echo))) {
      messages.push_back(w.m);
    }
  }
  const msgwrite::JamFiles jam = msgwrite::WriteJam(messages);
  dir.Write(base + ".jhr", jam.jhr);
  dir.Write(base + ".jdt", jam.jdt);
  dir.Write(base + ".jdx", jam.jdx);
  dir.Write(base + ".jlr", "");  // without one, crashmail starts a new base
}

std::string Config(const TempDir& dir, const std::string& zip) {
  std::string c;
  c += "SYSOP \"Ann Local\"\nLOGFILE \"" + dir.Path("crashmail.log") + "\"\n";
  c += "LOGLEVEL 3\nDUPEFILE \"" + dir.Path("dupes") + "\" 200\n";
  c += "DUPEMODE IGNORE\nMAXPKTSIZE 8000\nMAXBUNDLESIZE 8000\n";
  for (const char* key : {"INBOUND", "TEMPDIR", "CREATEPKTDIR"}) {
    c += std::string(key) + " \"" + dir.Path("work") + "\"\n";
  }
  c += "OUTBOUND \"" + dir.Path("out") + "\"\n";
  c += "PACKETDIR \"" + dir.Path("out") + "\"\n";
  c += "STATSFILE \"" + dir.Path("stats") + "\"\n";
  c += "PACKER \"ZIP\" \"" + zip + " -j -q %a %f\" \"unzip -j %a\" \"PK\"\n";
  c += "AKA " + std::string(kUs) + ".0\nDOMAIN \"FidoNet\"\n";
  c += "NODE " + std::string(kLinkA) + ".0 \"ZIP\" \"\" PACKNETMAIL\n";
  c += "NODE " + std::string(kLinkB) + ".0 \"ZIP\" \"\" HOLD\n";
  c += "ROUTE \"2:5020/200.*\" \"" + std::string(kLinkB) + ".0\" " + kUs +
       ".0\n";
  c += "ROUTE \"*:*/*.*\" \"" + std::string(kLinkA) + ".0\" " + kUs + ".0\n";
  c += "NETMAIL \"NETMAIL\" " + std::string(kUs) + ".0 JAM \"" +
       dir.Path("areas/netmail") + "\"\n";
  c += "AREA \"TEST.ECHO\" " + std::string(kUs) + ".0 JAM \"" +
       dir.Path("areas/TEST.ECHO") + "\"\nEXPORT " + kLinkA + ".0 " + kLinkB +
       ".0\n";
  c += "AREA \"TEST.TWO\" " + std::string(kUs) + ".0 JAM \"" +
       dir.Path("areas/TEST.TWO") + "\"\nEXPORT " + kLinkB + ".0\n";
  return c;
}

std::vector<std::string> Words(const std::string& line) {
  std::stringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string Megabytes(int64_t bytes) {
  return std::to_string(bytes / (1024 * 1024)) + "M";
}

// crashlistout's VERBOSE listing as rows: "Flavour NODE NAME BYTES/FILES",
// each followed by the lines of its flow file ("  PATH BYTES" or "  PATH
// Not found"), sorted.
std::vector<std::string> ListingRows(const std::string& listing) {
  std::vector<std::string> rows;
  std::stringstream in(listing);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "Type") {
      table = true;
    } else if (w[0] == "Totally") {
      table = false;
    } else if (table && line[0] == ' ' && w.size() >= 2) {
      rows.back() += "\n  " + w[0] + " " + (w[1] == "Not" ? "gone" : w[1]);
    } else if (table && w.size() >= 6) {
      std::string row = w[0] + " " + w[1] + " " + w.back();
      if (w[0] != "Request") row += " " + w[w.size() - 2];
      rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string Capitalized(std::string word) {
  if (!word.empty()) word[0] = static_cast<char>(std::toupper(word[0]));
  return word;
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// crashlistout cuts a flow file's path to its column.
constexpr size_t kPathColumn = 39;

// The same rows, from msgscan's JSON objects of the outbound's links.
std::vector<std::string> ViewRows(const std::vector<nlohmann::json>& links) {
  std::vector<std::string> rows;
  for (const nlohmann::json& link : links) {
    const std::string node = link["link"];
    std::map<std::string, std::vector<nlohmann::json>> flows;
    for (const nlohmann::json& item : link["items"]) {
      const std::string file = item["file"];
      if (item["kind"] == "request") {
        rows.push_back("Request " + node + " " + BaseName(file));
      } else if (item["kind"] == "netmail") {
        rows.push_back(Capitalized(item["flavour"]) + " " + node + " " +
                       BaseName(file) + " " +
                       Megabytes(item["bytes"].get<int64_t>()) + "/1");
      } else {
        flows[item["flow"]].push_back(item);
      }
    }
    for (const auto& [flow, items] : flows) {
      int64_t bytes = 0;
      int files = 0;
      std::string lines;
      for (const nlohmann::json& item : items) {
        const bool gone = item["state"] == "gone";
        lines += "\n  " +
                 item["file"].get<std::string>().substr(0, kPathColumn) + " " +
                 (gone ? "gone" : Megabytes(item["bytes"].get<int64_t>()));
        if (!gone) {
          bytes += item["bytes"].get<int64_t>();
          ++files;
        }
      }
      rows.push_back(Capitalized(items[0]["flavour"]) + " " + node + " " +
                     BaseName(flow) + " " + Megabytes(bytes) + "/" +
                     std::to_string(files) + lines);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string IsoDate(uint32_t seconds) {
  const std::time_t t = seconds;
  std::tm tm;
  ::gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// A message as a link is to get it: the link, its echo, and the fields
// the report and JSON show.
std::string Key(const std::string& link, const std::string& echo,
                const std::string& from, const std::string& to,
                const std::string& subject, const std::string& msgid,
                const std::string& date) {
  return link + " | " + (echo.empty() ? "netmail" : echo) + " | " + from +
         " | " + to + " | " + subject + " | " + msgid + " | " + date;
}

TEST(CrashmailEndToEnd, TheOutboundCrashmailWroteAsCrashlistoutListsIt) {
  const std::string crashmail = Which("crashmail");
  const std::string crashlistout = Which("crashlistout");
  const std::string zip = Which("zip");
  if (crashmail.empty() || crashlistout.empty() || zip.empty()) {
    if (std::getenv("MSGSCAN_CRASHMAIL_REQUIRED")) {
      FAIL() << "crashmail, crashlistout and zip are required here";
    }
    GTEST_SKIP() << "no crashmail here: apt-get install crashmail zip";
  }
  TempDir dir;
  for (const char* folder : {"areas", "work", "out"}) {
    std::filesystem::create_directory(dir.Path(folder));
  }
  const std::vector<Written> all = Messages();
  WriteArea(dir, "areas/netmail", all, true);
  WriteArea(dir, "areas/TEST.ECHO", all, false);
  WriteArea(dir, "areas/TEST.TWO", all, false);
  dir.Write("crashmail.prefs", Config(dir, zip));

  RunOptions options;
  options.dir = dir.path();
  options.program = crashmail;
  options.args = {"SETTINGS", dir.Path("crashmail.prefs"), "SCAN"};
  const RunResult scan = RunProgram(options, std::chrono::seconds(60));
  ASSERT_EQ(scan.status, 0) << scan.out << scan.err;
  // Every message written went out (none misread).
  ASSERT_NE(
      scan.out.find("\n" + std::to_string(all.size()) + " messages exported\n"),
      std::string::npos)
      << scan.out;

  options.program = crashlistout;
  options.args = {"DIRECTORY", dir.Path("out"), "ZONE", "2", "VERBOSE"};
  const RunResult listing = RunProgram(options);
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::vector<std::string> expected = ListingRows(listing.out);

  options.program.clear();
  options.args = {"--outbound=" + dir.Path("out"), "--json"};
  const RunResult view = RunProgram(options);
  ASSERT_EQ(view.status, 0) << view.err;
  const std::vector<std::string> rows = ViewRows(JsonLinesOf(view.out));
  EXPECT_EQ(rows, expected) << listing.out << view.out;
  // Both links with a bundle each (B's on hold), and the netmail packets,
  // normal and crash, of the one that takes them loose.
  for (const char* row :
       {"Normal 2:5020/100 139c0064.flo", "Hold 2:5020/200 139c00c8.hlo",
        "Normal 2:5020/200 139c00c8.out", "Crash 2:5020/200 139c00c8.cut"}) {
    EXPECT_TRUE(
        std::any_of(rows.begin(), rows.end(),
                    [&](const std::string& r) { return r.starts_with(row); }))
        << row << "\n"
        << listing.out;
  }

  std::vector<std::string> written;
  for (const Written& w : all) {
    for (const std::string& link : w.links) {
      written.push_back(Key(link, w.echo, w.m.from, w.m.to, w.m.subject,
                            w.m.kludges[0].substr(7), IsoDate(w.m.seconds)));
    }
  }
  options.args = {"--outbound=" + dir.Path("out"), "--messages", "--json"};
  const RunResult messages = RunProgram(options);
  ASSERT_EQ(messages.status, 0) << messages.err;
  std::vector<std::string> found;
  for (const nlohmann::json& m : JsonLinesOf(messages.out)) {
    if (!m.contains("from")) continue;  // a link's object
    found.push_back(Key(m["packet"]["dest"],
                        m["echo"].is_null() ? "" : m["echo"], m["from"],
                        m["to"], m["subject"], m["msgid"], m["date_iso"]));
  }
  std::sort(written.begin(), written.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, written) << messages.out;
}

}  // namespace
}  // namespace msgscan::testing
