/*
 * Runs ShowLog against fake files, console and environment, and checks its exit status and what it
 * wrote. Each test fills the fakes first, calls Show, then looks at the console. The cases are a
 * log of mixed character sets, end-of-file marks behind the last line, and files that cannot be
 * read.
 */
#include "cli/show_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fakes.h"

namespace msgscan {
namespace {

class ShowLogTest : public ::testing::Test {
 protected:
  int Show(const std::string& path = "echolog") {
    Platform platform = fakes_.platform();
    return ShowLog(platform, path);
  }

  testing::FakePlatform fakes_;
  // These refer into fakes_, so fakes_ has to be declared before them.
  testing::FakeFileSystem& files_ = fakes_.files;
  testing::FakeConsole& console_ = fakes_.console;
  testing::FakeEnvironment& environment_ = fakes_.environment;
};

const std::string kHeader =
    "From:------------ To:-------------- Date------ Time---- Subject "
    "12-22-26 16:45";

// A log that mixes a CP866 line, a UTF-8 line cut inside a character and a
// torn last line behind end-of-file marks reads as one aligned text.
TEST_F(ShowLogTest, MixedLogReadsAligned) {
  // Pads by bytes; `bytes` must not exceed `width`, or the unsigned difference wraps round. "José"
  // is 5 bytes and gets 13 spaces here, but 14 in the expected text, which is aligned by columns.
  auto pad = [](std::string bytes, size_t width) {
    return bytes + std::string(width - bytes.size(), ' ');
  };
  const std::string rest = pad("All", 18) + pad("22 Dec 26  10:00:00", 20);
  files_["echolog"].bytes =
      kHeader + "\r\n" + pad("\x88\xa2\xa0\xad", 18) + rest +
      pad("Re: \xe2\xa5\xe1\xe2", 23) + "\r\n" + pad("Jos\xc3\xa9", 18) + rest +
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6\xe5\x90"
      "\x8d\xe3\x81\xa7\xe3*\r\n" +
      "Torn li" + "\x1a\x1a";
  environment_.variables["MSGSCAN_CHARSET"] = "CP866";
  const std::string before = files_["echolog"].bytes;
  EXPECT_EQ(Show(), 0);
  // The Japanese subject fills 23 bytes: seven characters of three bytes, a lone \xe3 and the
  // asterisk. The lone byte is dropped, and at two columns a character the text takes 14 + 1
  // columns, so 8 spaces follow.
  EXPECT_EQ(console_.output,
            kHeader + "\n" +
                "Иван              All               22 Dec 26  10:00:00 "
                "Re: тест               \n" +
                "José              All               22 Dec 26  10:00:00 "
                "日本語の件名で*        \n" +
                "Torn li\n");
  EXPECT_EQ(console_.errors, "");
  EXPECT_EQ(files_["echolog"].bytes, before);
  EXPECT_EQ(files_["echolog"].writes, 0);
}

TEST_F(ShowLogTest, EndOfFileMarksAreNotShown) {
  files_["echolog"].bytes = kHeader + "\r\n\x1a\x1a\x1a";
  EXPECT_EQ(Show(), 0);
  EXPECT_EQ(console_.output, kHeader + "\n");
}

TEST_F(ShowLogTest, LogThatCannotBeReadIsSaidOnce) {
  const struct {
    const char* what;
    int err;
    int32_t status;
    const char* said;
  } table[] = {
      {"missing", ENOENT, 76,
       "msgscan: old/echolog: No such file or directory\n"},
      {"unreadable", EACCES, 75, "msgscan: old/echolog: Permission denied\n"},
      {"failing", EIO, 57, "msgscan: old/echolog: Input/output error\n"},
  };
  for (const auto& row : table) {
    // Assigning through the references resets fakes_ itself, so no row sees the files or output of
    // the one before.
    files_ = testing::FakeFileSystem();
    console_ = testing::FakeConsole(false);
    // ENOENT comes from leaving the file out; the other rows have a file that fails at the read
    // (EIO) or at the open (EACCES).
    if (row.err != ENOENT) {
      files_["old/echolog"].bytes = kHeader + "\r\n";
      (row.err == EIO ? files_["old/echolog"].fail_read
                      : files_["old/echolog"].fail_open) = row.err;
    }
    EXPECT_EQ(Show("old/echolog"), row.status) << row.what;
    EXPECT_EQ(console_.errors, row.said) << row.what;
    EXPECT_EQ(console_.output, "") << row.what;
    EXPECT_FALSE(files_.Has("echolog")) << row.what;
  }
}

}  // namespace
}  // namespace msgscan
