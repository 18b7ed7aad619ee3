#include "trap/trap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "fakes.h"
#include "platform/errno_map.h"

namespace msgscan {
namespace {

TEST(TrapTest, NumberItems) {
  const struct {
    int32_t number;
    const char* item;
  } table[] = {
      {0, " 0 "},  {7, " 7 "},         {61, " 61 "},
      {-3, "-3 "}, {32767, " 32767 "}, {INT32_MIN, "-2147483648 "},
  };
  for (const auto& row : table) {
    EXPECT_EQ(NumberItem(row.number), Text(row.item)) << row.number;
  }
}

// The report starts on the current line; each item on its own is moved to a
// new line when it would not fit.
TEST(TrapTest, ReportItemsFollowTheFitRule) {
  const struct {
    size_t before;  // bytes already on the line
    std::string shown;
  } table[] = {
      {0, " 61  Disk full after  11 \r\n"},
      {36, std::string(36, 'x') + " 61  Disk full after  11 \r\n"},
      {79, std::string(79, 'x') + "\r\n 61  Disk full after  11 \r\n"},
      {58, std::string(58, 'x') + " 61  Disk full after \r\n 11 \r\n"},
      {66, std::string(66, 'x') + " 61  Disk full\r\n after  11 \r\n"},
  };
  for (const auto& row : table) {
    testing::FakeConsole console(false);
    Screen screen(console, true);
    if (row.before) screen.Write(Text(std::string(row.before, 'x')));
    WriteReport(screen, RunError(kDiskFull, 11));
    screen.Flush();
    EXPECT_EQ(console.output, row.shown) << row.before;
  }
}

// A run's files, whose closing fails, as when the log's last bytes find
// the disk full.
class FailingFiles : public OpenFiles {
 public:
  explicit FailingFiles(std::unique_ptr<File> stream)
      : stream_(std::move(stream)) {}
  void CloseAll() override {
    stream_->Close();
    ++closes;
    throw RunError(kDiskFull);
  }
  int closes = 0;

 private:
  std::unique_ptr<File> stream_;
};

TEST(TrapTest, WaitsForAKeyAfterTheReportThenClosesEverything) {
  testing::FakeConsole console(false);
  testing::FakeFileSystem files;
  FailingFiles open(files.Open("echotxt", OpenMode::kReadCreate));
  Screen screen(console, true);
  EXPECT_EQ(TrapError(RunError(kDeviceIoError, 9), screen, console, open), 57);
  EXPECT_EQ(console.output, " 57  Device I/O error after  9 \r\n");
  EXPECT_EQ(console.errors, "msgscan: device I/O error\n");
  EXPECT_EQ(console.waits_at, std::vector<size_t>({console.output.size()}));
  EXPECT_FALSE(files["echotxt"].open);
  EXPECT_EQ(open.closes, 1);  // its failure is passed over
}

}  // namespace
}  // namespace msgscan
