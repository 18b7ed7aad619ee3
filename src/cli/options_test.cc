#include "cli/options.h"

#include <gtest/gtest.h>

namespace msgscan {
namespace {

TEST(OptionsTest, OnlyTheUsualOptions) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    Request request;
    std::string log;
  } table[] = {
      {{}, Request::kRun, "echolog"},
      {{"--help"}, Request::kHelp, "echolog"},
      {{"--version"}, Request::kVersion, "echolog"},
      {{"--show-log"}, Request::kShowLog, "echolog"},
      {{"--show-log", "/var/log/old echolog"},
       Request::kShowLog,
       "/var/log/old echolog"},
      {{"--show-log", "a", "b"}, Request::kUsageError, "echolog"},
      {{"-h"}, Request::kUsageError, "echolog"},
      {{"--help", "--version"}, Request::kUsageError, "echolog"},
      {{"somewhere"}, Request::kUsageError, "echolog"},
      {{""}, Request::kUsageError, "echolog"},
      {{"--"}, Request::kUsageError, "echolog"},
  };
  for (const auto& row : table) {
    CommandLine line = ParseArguments(row.args);
    EXPECT_EQ(line.request, row.request) << ::testing::PrintToString(row.args);
    EXPECT_EQ(line.log, row.log) << ::testing::PrintToString(row.args);
  }
}

}  // namespace
}  // namespace msgscan
