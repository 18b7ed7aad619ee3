// End-to-end: the command line. Options and bad arguments touch no file.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "temp_dir.h"

namespace msgscan::testing {
namespace {

TEST(OptionsEndToEnd, OptionsAndBadArgumentsTouchNothing) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out_starts;
    std::string err;
  } table[] = {
      {{"--help"}, 0, "usage: msgscan [--help | --version]\n\nReport on", ""},
      {{"--version"}, 0, "msgscan 0.", ""},
      {{"/some/folder"}, 2, "", "usage: msgscan [--help | --version]\n"},
      {{"-x"}, 2, "", "usage: msgscan [--help | --version]\n"},
      {{"--help", "extra"}, 2, "", "usage: msgscan [--help | --version]\n"},
  };
  for (const auto& row : table) {
    TempDir dir;
    dir.Write("1.msg", "not really a message");
    RunOptions options;
    options.dir = dir.path();
    options.args = row.args;
    RunResult run = RunProgram(options);
    std::string name = ::testing::PrintToString(row.args);
    EXPECT_EQ(run.status, row.status) << name;
    EXPECT_EQ(run.out.rfind(row.out_starts, 0), 0u) << name << run.out;
    if (row.status != 0) {
      EXPECT_EQ(run.out, "") << name;
    }
    EXPECT_EQ(run.err, row.err) << name;
    EXPECT_EQ(dir.List(), std::vector<std::string>({"1.msg"})) << name;
  }
}

}  // namespace
}  // namespace msgscan::testing
