#include "cli/options.h"

#include <gtest/gtest.h>

namespace msgscan {
namespace {

TEST(OptionsTest, OnlyTheUsualOptions) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    Request request;
  } table[] = {
      {{}, Request::kRun},
      {{"--help"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      {{"-h"}, Request::kUsageError},
      {{"--help", "--version"}, Request::kUsageError},
      {{"somewhere"}, Request::kUsageError},
      {{""}, Request::kUsageError},
      {{"--"}, Request::kUsageError},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ParseArguments(row.args), row.request)
        << ::testing::PrintToString(row.args);
  }
}

}  // namespace
}  // namespace msgscan
