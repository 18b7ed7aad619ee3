/*
 * Checks ReadFidoconfig against configs held in memory, and checks how the resulting areas are
 * selected, listed and located. ReadConfig plays the part of the disk and the environment with two
 * maps and flattens the NodeConfig to strings, so a table row can state a whole config and its
 * outcome side by side. Rows that must fail expect a RunError instead, compared by code, name and
 * text. The AreasTest cases fill a NodeConfig by hand, so they do not depend on the parser.
 * Nothing is shared between tests.
 */
#include "node/fidoconfig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "node/areas.h"
#include "platform/errno_map.h"

namespace msgscan {
namespace {

using Files = std::map<std::string, std::string>;

// The config /fido/config among `files`, read with `env` as the
// environment; its areas as "Keyword NAME PATH kind[ pass]" and its
// warnings.
struct Read {
  std::vector<std::string> areas;
  std::vector<std::string> warnings;
  std::string sysop;
};

Read ReadConfig(const Files& files, const Files& env = {}) {
  NodeConfig config = ReadFidoconfig(
      "/fido/config",
      [&](const std::string& path) {
        // A file whose bytes are "-> PATH" is a link to that one.
        std::string target = path;
        // One link is followed and no more: a link to a link would hand the second "-> PATH" to
        // the parser as config text.
        auto found = files.find(target);
        if (found != files.end() && found->second.starts_with("-> ")) {
          target = found->second.substr(3);
          found = files.find(target);
        }
        // The error carries the path that was asked for, also when it is a link's target that is
        // absent.
        if (found == files.end()) throw ErrnoError(ENOENT, path);
        // The id is hashed from the target, not from the path asked for, so a link and its file
        // get the same FileId. The loop rows need this: /fido/link must count as /fido/areas
        // although the two paths differ.
        return ConfigFile{found->second,
                          FileId{1, std::hash<std::string>{}(target)}};
      },
      [&](const std::string& name) -> std::optional<std::string> {
        // Environment names are matched with their case. Names from set lines are not: the rows
        // set "base" and read it back as [BASE].
        auto found = env.find(name);
        if (found == env.end()) return std::nullopt;
        return found->second;
      });
  Read read;
  for (const ConfigArea& area : config.areas) {
    // A base type that msgscan does not read is printed from unread_base. In that case `base`
    // still holds some kind, which would be misleading here.
    read.areas.push_back(
        area.keyword + " " + area.name + " " + area.path + " " +
        (area.unread_base.empty() ? std::string(BaseKindName(area.base))
                                  : area.unread_base) +
        (area.pass ? " pass" : "") +
        (area.description.empty() ? "" : " [" + area.description + "]"));
  }
  read.warnings = config.warnings;
  for (const std::string& mistake : config.mistakes) {
    read.warnings.push_back("mistake: " + mistake);
  }
  read.sysop = config.sysop;
  return read;
}

using Lines = std::vector<std::string>;

// Areas named X, and those called Gone, must not turn up: they stand in comments or in branches
// not taken. In the conditionals row t is msgscan, so "!~ *scan" is false, the first "elseif 1" is
// taken and the second is not. A branch not taken is not evaluated either: neither [nope] nor
// `date` in one yields an error or a warning.
TEST(FidoconfigTest, Rules) {
  const struct {
    const char* rule;
    Files files;
    Files env;
    // One string per area in the format ReadConfig builds, in the order the areas are met. An
    // include's areas therefore stand where the include line is, before those that follow it.
    Lines areas;
    // The warnings and then the mistakes; a row with none here also asserts that the config is
    // read without complaint.
    Lines warnings;
  } table[] = {
      {"keywords in any case, leading blanks, comments",
       {{"/fido/config",
         "  ECHOAREA A /a -b Msg\n"
         "# EchoArea Gone /gone\n"
         "echoarea B /b#notacomment # a comment\n"
         "EchoArea C /c -d \"Talk # about it\"\r\n"}},
       {},
       {"EchoArea A /a msg", "EchoArea B /b#notacomment msg",
        "EchoArea C /c msg [Talk # about it]"},
       {}},
      {"commentChar",
       {{"/fido/config", "commentChar ;\nEchoArea A /a ; no\n#x\n"}},
       {},
       {"EchoArea A /a msg"},
       {}},
      {"continued lines",
       {{"/fido/config",
         "EchoArea A \\\n  /a \\\n  -b squish\nEchoArea B /b\n"}},
       {},
       {"EchoArea A /a squish", "EchoArea B /b msg"},
       {}},
      {"includes, relative and absolute, and their loop",
       {{"/fido/config", "include areas\nEchoArea Z /z\n"},
        {"/fido/areas", "EchoArea A /a\ninclude /etc/more\n"},
        {"/etc/more", "EchoArea M /m\ninclude /fido/config\n"}},
       {},
       {"EchoArea A /a msg", "EchoArea M /m msg", "EchoArea Z /z msg"},
       {"mistake: /etc/more:2: include loop: /fido/config is not read again"}},
      {"a loop by another spelling, and through a link",
       {{"/fido/config",
         "include ./sub/../config\ninclude areas\nEchoArea Z /z\n"},
        {"/fido/./sub/../config", "-> /fido/config"},
        {"/fido/link", "-> /fido/areas"},
        {"/fido/areas", "EchoArea A /a\ninclude link\n"}},
       {},
       {"EchoArea A /a msg", "EchoArea Z /z msg"},
       {"mistake: /fido/config:1: include loop: /fido/./sub/../config is not "
        "read "
        "again",
        "mistake: /fido/areas:2: include loop: /fido/link is not read again"}},
      {"commentChar # and ;",
       {{"/fido/config",
         "commentChar #\nEchoArea A /a # no\ncommentChar ;\n"
         "EchoArea C /c ; gone\nEchoArea D # /d\n"}},
       {},
       {"EchoArea A /a msg", "EchoArea C /c msg", "EchoArea D # msg"},
       {}},
      {"set and [NAME]: set variables first, then the environment",
       {{"/fido/config",
         "set base=/var/fido\nEchoArea A [base]/a\nEchoArea B [HOME]/b\n"
         "EchoArea C [module]-[OS]/c -d \"[nope] in quotes\"\n"
         "set base=/srv\nEchoArea D [BASE]/d\n"
         "if 0\nEchoArea X [nope]/x\nendif\n"}},
       {{"HOME", "/home/sysop"}, {"base", "/env"}},
       {"EchoArea A /var/fido/a msg", "EchoArea B /home/sysop/b msg",
        "EchoArea C msgscan-UNIX/c msg [[nope] in quotes]",
        "EchoArea D /srv/d msg"},
       {}},
      {"conditionals",
       {{"/fido/config",
         "set t=msgscan\n"
         "if [module]==msgscan\nEchoArea A /a\nelse\nEchoArea X /x\nendif\n"
         "if not [OS]==UNIX\nEchoArea X /x\nelseif [t] =~ MSG*\n"
         "EchoArea B /b\nelse\nEchoArea X /x\nendif\n"
         "if [OS] != unix\nEchoArea X /x\nendif\n"
         "if [t] !~ *scan\nEchoArea X /x\nelseif 1\nEchoArea C /c\n"
         "elseif 1\nEchoArea X /x\nendif\n"
         "ifdef t\nifndef HOME\nEchoArea X /x\nelse\nEchoArea D /d\nendif\n"
         "endif\nifdef undefined\nEchoArea X /x `date`\nendif\n"}},
       {{"HOME", "/h"}},
       {"EchoArea A /a msg", "EchoArea B /b msg", "EchoArea C /c msg",
        "EchoArea D /d msg"},
       {}},
      {"a command's output is never run",
       {{"/fido/config", "EchoArea A `echo /a`\nset x=`id`\nEchoArea B /b\n"}},
       {},
       {"EchoArea B /b msg"},
       {"/fido/config:1: the output of a `command` is never run; skipped",
        "/fido/config:2: the output of a `command` is never run; skipped"}},
      {"defaults on and off",
       {{"/fido/config",
         "EchoAreaDefaults -b Squish -pass\nEchoArea A /a\n"
         "EchoArea B /b -b msg\nNetmailArea N /n\nEchoAreaDefaults off\n"
         "EchoArea C /c\n"}},
       {},
       {"EchoArea A /a squish pass", "EchoArea B /b msg pass",
        "NetmailArea N /n msg", "EchoArea C /c msg"},
       {}},
      {"every area kind, and a line that cannot be parsed",
       {{"/fido/config",
         "NetmailArea Net /n\nLocalArea Loc /l -b jam\nBadArea Bad /bad\n"
         "DupeArea Dupe /dupe\nEchoArea Pass passthrough\nEchoArea "
         "Lonely\nEchoArea -b msg\nendif\nSysop  Jan Visser \n"}},
       {},
       {"NetmailArea Net /n msg", "LocalArea Loc /l jam",
        "BadArea Bad /bad msg", "DupeArea Dupe /dupe msg",
        "EchoArea Pass passthrough msg"},
       {"/fido/config:8: endif without its if; skipped",
        "mistake: /fido/config:6: an area line needs a name and a path; "
        "skipped",
        "mistake: /fido/config:7: an area line needs a name and a path; "
        "skipped"}},
      {"a base type msgscan does not read, or that no tosser knows",
       {{"/fido/config",
         "EchoArea H /h -b Hudson\nEchoArea X /x -b mssg\n"
         "EchoAreaDefaults -b mssg\nEchoArea D /d -b jam\n"}},
       {},
       {"EchoArea H /h hudson", "EchoArea X /x mssg", "EchoArea D /d jam"},
       {"mistake: /fido/config:1: an unknown message base type 'hudson'; the "
        "area is skipped",
        "mistake: /fido/config:2: an unknown message base type 'mssg'; the "
        "area is skipped"}},
  };
  // The rule's text is printed with a failure, since the line number of the check is the same for
  // all rows.
  for (const auto& row : table) {
    Read read = ReadConfig(row.files, row.env);
    EXPECT_EQ(read.areas, row.areas) << row.rule;
    EXPECT_EQ(read.warnings, row.warnings) << row.rule;
  }
}

// What the tosser would not take is an error of the config, with its file
// and line: no area of it is scanned.
TEST(FidoconfigTest, ConfigErrors) {
  std::string deep;
  Files nested{{"/fido/config", "include n1\n"}};
  for (int i = 1; i <= 17; ++i) {
    nested["/fido/n" + std::to_string(i)] = "EchoArea A" + std::to_string(i) +
                                            " /a\ninclude n" +
                                            std::to_string(i + 1) + "\n";
  }
  nested["/fido/n18"] = "EchoArea Deep /deep\n";
  std::string doubling = "set A=xxxxxxxxxxxxxxxx\n";
  for (int i = 0; i < 40; ++i) doubling += "set A=[A][A]\n";
  const struct {
    const char* what;
    Files files;
    // Where the error lies, as FILE:LINE:, followed by the [NAME] or keyword at fault if there is
    // one. For an if without its endif the line is that of the if, not the end of the file.
    std::string name;
    const char* about;
  } table[] = {
      {"a name that is not set",
       {{"/fido/config", "EchoArea A /a\nEchoArea B [NOPE]/b\n"}},
       "/fido/config:2: [NOPE]",
       "is not set"},
      {"an if without its endif",
       {{"/fido/config",
         "if 1\nEchoArea A /a\nendif\nifdef HOME\nEchoArea B /b\n"}},
       "/fido/config:4: if",
       "has no endif"},
      {"includes nested deeper than 16", nested,
       "/fido/n16:2:", "includes nested deeper than 16"},
      {"a line longer than 64 KB",
       {{"/fido/config",
         "EchoArea A /a\nEchoArea B /" + std::string(70000, 'b') + "\n"}},
       "/fido/config:2:",
       "a line longer than 64 KB"},
      {"a value that grows past 64 KB",
       {{"/fido/config", doubling}},
       "/fido/config:13:",
       "a value longer than 64 KB once its [NAME]s are put in"},
  };
  for (const auto& row : table) {
    try {
      // The environment is empty here, so the "ifdef HOME" row opens a branch that is not taken;
      // its missing endif is an error all the same.
      ReadConfig(row.files);
      ADD_FAILURE() << row.what << ": no failure raised";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kSyntaxError) << row.what;
      EXPECT_EQ(error.name, row.name) << row.what;
      // Both sides are C strings, so the text has to be compared and not the pointers.
      EXPECT_STREQ(error.about, row.about) << row.what;
    }
  }
}

// The sysop's value runs to the end of the line, blanks within it included. An unreadable file
// keeps the code of the reader's error, kPathNotFound for ENOENT, unlike the syntax errors above.
TEST(FidoconfigTest, SysopAndUnreadableFiles) {
  EXPECT_EQ(ReadConfig({{"/fido/config", "sysop Jan Visser\n"}}).sysop,
            "Jan Visser");
  const struct {
    Files files;
    // The config itself is named by its path alone, as no line asked for it. An include is named
    // by the including line and then the path as resolved: "gone" in /fido/config becomes
    // /fido/gone.
    const char* name;
  } table[] = {
      {{}, "/fido/config"},
      // A missing include says which line asked for it.
      {{{"/fido/config", "EchoArea A /a\ninclude gone\n"}},
       "/fido/config:2: /fido/gone"},
  };
  for (const auto& row : table) {
    try {
      ReadConfig(row.files);
      ADD_FAILURE() << "no failure raised";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kPathNotFound);
      EXPECT_EQ(error.name, row.name);
    }
  }
}

TEST(AreasTest, ScannedSkippedAndSelected) {
  NodeConfig config;
  auto add = [&](const char* name, const char* path, const char* base,
                 bool pass = false) {
    ConfigArea area;
    area.name = name;
    area.path = path;
    area.base = BaseKindNamed(base).value_or(BaseKind::kMsg);
    // A named but unknown type goes to unread_base, as ReadFidoconfig leaves "hudson", while
    // `base` falls back to kMsg. SelectAreas must go by unread_base to skip such an area.
    if (!BaseKindNamed(base) && *base) area.unread_base = base;
    area.pass = pass;
    config.areas.push_back(area);
  };
  add("NETMAIL", "/n", "");
  add("RU.TEST", "/r", "msg");
  add("RU.SQ", "/s", "squish");
  add("RU.JAM", "/j", "jam");
  add("RU.HUD", "/h", "hudson");
  add("RU.PASS", "/p", "", true);
  add("RU.THRU", "Passthrough", "");
  // The columns are as wide as the longest name and path listed. In the second listing the reasons
  // run parallel to the selected areas, one for each, so the second marks RU.TEST.
  EXPECT_EQ(ListAreas(SelectAreas(config, {})),
            "scan     NETMAIL  /n\n"
            "scan     RU.TEST  /r\n"
            "scan     RU.SQ    /s           (a Squish message base)\n"
            "scan     RU.JAM   /j           (a JAM message base)\n"
            "skip     RU.HUD   /h           (a message base of type hudson)\n"
            "skip     RU.PASS  /p           (a -pass area: no message base)\n"
            "skip     RU.THRU  Passthrough  (a passthrough area: no message "
            "base)\n");
  // A folder that cannot be had is missing, with why.
  EXPECT_EQ(ListAreas(SelectAreas(config, {"ru.t*", "net?ail"}),
                      {"", "no such folder", ""}),
            "scan     NETMAIL  /n\n"
            "missing  RU.TEST  /r           (no such folder)\n"
            "skip     RU.THRU  Passthrough  (a passthrough area: no message "
            "base)\n");
  // RU.* is not reported because it matches at least one area; the others come back as written, in
  // the order given.
  EXPECT_EQ(UnmatchedGlobs(config, {"RU.*", "RU.X*", "nope"}),
            std::vector<std::string>({"RU.X*", "nope"}));
}

// The statistics are posted: the netmail, bad, dupe and local areas are
// left out, and said, unless a pattern names one.
TEST(AreasTest, StatisticsLeaveThePrivateAreasOut) {
  NodeConfig config;
  for (const auto& [keyword, name] :
       std::vector<std::pair<const char*, const char*>>{
           {"EchoArea", "RU.TEST"},
           {"NetmailArea", "NETMAIL"},
           {"BadArea", "BAD"},
           {"DupeArea", "DUPE"},
           {"LocalArea", "LOCAL"}}) {
    ConfigArea area;
    area.keyword = keyword;
    area.name = name;
    area.path = std::string("/") + name;
    config.areas.push_back(area);
  }
  using Names = std::vector<std::string>;
  const struct {
    Names globs;
    Names scanned;
    // Areas kept back because no pattern spoke of them. An area that a pattern rules out is not
    // among them: "!LOCAL" drops LOCAL without listing it, and with "NETMAIL" alone the others are
    // simply not selected.
    Names left_out;
  } table[] = {
      {{}, {"RU.TEST"}, {"NETMAIL", "BAD", "DUPE", "LOCAL"}},
      {{"NETMAIL"}, {"NETMAIL"}, {}},
      {{"*"}, {"RU.TEST", "NETMAIL", "BAD", "DUPE", "LOCAL"}, {}},
      {{"ru.*", "net*"}, {"RU.TEST", "NETMAIL"}, {}},
      {{"!LOCAL"}, {"RU.TEST"}, {"NETMAIL", "BAD", "DUPE"}},
  };
  for (const auto& row : table) {
    Names left_out;
    Names scanned;
    // Handing over left_out is what turns the rule on; the same call without it, below the loop,
    // yields all five areas.
    for (const Area& area : SelectAreas(config, row.globs, &left_out)) {
      scanned.push_back(area.name);
    }
    EXPECT_EQ(scanned, row.scanned) << ::testing::PrintToString(row.globs);
    EXPECT_EQ(left_out, row.left_out) << ::testing::PrintToString(row.globs);
  }
  // The report leaves nothing out.
  EXPECT_EQ(SelectAreas(config, {}).size(), 5u);
}

// Rows fit 79 columns: a reason that does not fit its column follows its
// path, or stands under it, never broken by the terminal.
TEST(AreasTest, ListedRowsFitSeventyNineColumns) {
  // The path starts at column 20, so this one ends at 74, and the reason, 20 characters and two
  // blanks more, would end at 96. It goes on a line of its own, indented by 19 to stand under the
  // path.
  const std::string deep =
      "/var/spool/fido/echomail/bases/jam/" + std::string(20, 'x');  // 55 bytes
  std::vector<Area> areas = {
      {.name = "RU.LINUX", .path = "/srv/ru.linux", .kind = BaseKind::kJam},
      {.name = "RU.DEEP", .path = deep, .kind = BaseKind::kJam},
      {.name = "RU.MSG", .path = "/srv/ru.msg"},
  };
  // The last list has one flag for each area; the third makes RU.MSG "not created yet".
  const std::string listed = ListAreas(areas, {}, {false, false, true});
  EXPECT_EQ(listed,
            "scan     RU.LINUX  /srv/ru.linux  (a JAM message base)\n"
            "scan     RU.DEEP   " +
                deep +
                "\n"
                "                   (a JAM message base)\n"
                "scan     RU.MSG    /srv/ru.msg  (not created yet)\n");
  // `end` is set by the condition, and the loop stops at the last newline. The length checked
  // leaves the newline out.
  for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos;
       at = end + 1) {
    EXPECT_LE(end - at, 79u) << listed.substr(at, end - at);
  }
}

// The order is the first argument, the second, /usr/local/etc/fido/config if the check finds it,
// then /etc/fido/config. A path that was given is returned even when the check says it does not
// exist, and so is the last resort.
TEST(AreasTest, WhereTheConfigIs) {
  auto none = [](const std::string&) { return false; };
  auto local = [](const std::string& p) {
    return p == "/usr/local/etc/fido/config";
  };
  EXPECT_EQ(ConfigPath("/my/config", "/env/config", none), "/my/config");
  EXPECT_EQ(ConfigPath(std::nullopt, "/env/config", none), "/env/config");
  EXPECT_EQ(ConfigPath(std::nullopt, std::nullopt, local),
            "/usr/local/etc/fido/config");
  EXPECT_EQ(ConfigPath(std::nullopt, std::nullopt, none), "/etc/fido/config");
}

}  // namespace
}  // namespace msgscan
