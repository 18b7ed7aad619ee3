#include "scan/state_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "fakes.h"
#include "seen/seen_state.h"

namespace msgscan {
namespace {

using testing::FakeEnvironment;
using testing::FakeFileSystem;

TEST(StateFolderTest, TheFirstSettingThatIsThereDecides) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<std::string> home;
    bool superuser;
    std::string path;  // empty: none, a usage error
  };
  const Case kCases[] = {
      {{{"MSGSCAN_STATE", "/srv/state/"}, {"XDG_STATE_HOME", "/x"}},
       "/home/sysop",
       false,
       "/srv/state"},
      {{{"MSGSCAN_STATE", "state"}}, std::nullopt, false, "/fake/state"},
      {{{"MSGSCAN_STATE", ""}, {"XDG_STATE_HOME", "/x"}},
       "/home/sysop",
       false,
       "/x/msgscan"},
      {{}, "/home/sysop", false, "/home/sysop/.local/state/msgscan"},
      {{}, "/root", true, "/root/.local/state/msgscan"},
      {{}, std::nullopt, true, "/var/lib/msgscan"},
      {{}, std::nullopt, false, ""},
  };
  for (const Case& c : kCases) {
    FakeEnvironment environment;
    environment.variables = c.variables;
    environment.home = c.home;
    environment.superuser = c.superuser;
    FakeFileSystem files;
    SCOPED_TRACE(c.path);
    if (c.path.empty()) {
      try {
        StateFolderPath(environment, files);
        ADD_FAILURE() << "no failure";
      } catch (const RunError& error) {
        EXPECT_EQ(error.code, kUsageStatus);
        EXPECT_NE(std::string(error.words).find("MSGSCAN_STATE"),
                  std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(StateFolderPath(environment, files), c.path);
  }
}

// A person finds an area's folder by its tag; two areas of one tag, or one
// path read as two kinds, keep apart.
TEST(StateFolderTest, AnAreasFolderIsItsTagAndItsMark) {
  const Area echo{.name = "RU.FIDO", .path = "/spool/ru.fido"};
  const std::string name = AreaFolderName(echo, "/spool/ru.fido");
  EXPECT_EQ(name.size(), std::string("RU.FIDO-").size() + 8) << name;
  EXPECT_TRUE(name.starts_with("RU.FIDO-")) << name;
  EXPECT_EQ(name, AreaFolderName(echo, "/spool/ru.fido"));
  EXPECT_NE(name, AreaFolderName(echo, "/other/ru.fido"));
  EXPECT_NE(AreaMark(BaseKind::kJam, "/spool/b"),
            AreaMark(BaseKind::kSquish, "/spool/b"));
  // A folder given by its path is called by its last part; what a file
  // name may not hold is made plain.
  EXPECT_TRUE(AreaFolderName(Area{.name = "", .path = "x"}, "/spool/my area")
                  .starts_with("my_area-"));
  EXPECT_TRUE(AreaFolderName(Area{.name = "a/../b", .path = ""}, "/s")
                  .starts_with("a_.._b-"));
  EXPECT_TRUE(
      AreaFolderName(Area{.name = "", .path = "/"}, "/").starts_with("area-"));
  const std::string longest(200, 'L');
  EXPECT_EQ(AreaFolderName(Area{.name = longest, .path = ""}, "/s").size(),
            64u + 9u);
}

// The first run of a reader in its folder copies what an earlier version
// kept beside the area; later runs copy nothing again.
TEST(StateFolderTest, FilesBesideTheAreaAreTakenOverOnce) {
  FakeFileSystem spool;
  spool["echolog"].bytes = "old log";
  spool["echoseen"].bytes = "old state";
  spool["echoseen.json"].bytes = "old json state";
  spool["base.echoseen"].bytes = "old base state";
  FakeFileSystem report, reader, base;
  TakeOverEarlierFiles(spool, report, "", "");
  EXPECT_EQ(report["echolog"].bytes, "old log");
  EXPECT_EQ(report["echoseen"].bytes, "old state");
  TakeOverEarlierFiles(spool, reader, "json", "");
  EXPECT_EQ(reader["echoseen"].bytes, "old json state");
  EXPECT_FALSE(reader.Exists("echolog"));
  TakeOverEarlierFiles(spool, base, "", "base");
  EXPECT_EQ(base["echoseen"].bytes, "old base state");
  EXPECT_FALSE(base.Exists("echolog"));
  // Nothing is taken twice, nor over what the folder holds.
  report["echoseen"].bytes = "newer";
  spool["echoseen"].bytes = "changed beside";
  TakeOverEarlierFiles(spool, report, "", "");
  EXPECT_EQ(report["echoseen"].bytes, "newer");
  // The old files stay where they are.
  EXPECT_EQ(spool["echolog"].bytes, "old log");
}

}  // namespace
}  // namespace msgscan
