#include "scan/log_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "fakes.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using testing::FakeFileSystem;

// Plays one whole run on a log holding `before`. Short output stays in the buffer until Close, so
// the bytes are read only after it.
std::string AppendTo(const std::string& before, const std::string& added) {
  FakeFileSystem files;
  files["echolog"].bytes = before;
  auto log = OpenLog(files, "echolog");
  log->Write(added);
  log->Close();
  return files["echolog"].bytes;
}

// The 300 marks are more than one probe of 128 bytes: the search goes back from 305 to 177, to 49,
// and stops at 5, behind the old line.
TEST(LogWriterTest, EndOfFileMarks) {
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } table[] = {
      {"no log yet", "", "NEW"},
      {"plain log", "old\r\n", "old\r\nNEW"},
      {"one mark at the end", "old\r\n\x1a", "old\r\nNEW"},
      {"a run of marks at the end", "old\r\n\x1a\x1a\x1a\x1a", "old\r\nNEW"},
      {"a mark inside a line is data", "o\x1ald\r\n", "o\x1ald\r\nNEW"},
      {"a mark before the last line", "a\x1a\r\nb\r\n", "a\x1a\r\nb\r\nNEW"},
      {"marks longer than the new output", "old\r\n" + std::string(300, '\x1a'),
       "old\r\nNEW"},
      {"a log of marks only", std::string(5, '\x1a'), "NEW"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(AppendTo(row.before, "NEW"), row.after) << row.name;
  }
}

// With an empty buffer Close writes nothing, and both the cut and the line end wait for a first
// write.
TEST(LogWriterTest, NothingWrittenLeavesTheMarks) {
  EXPECT_EQ(AppendTo("old\x1a", ""), "old\x1a");
  EXPECT_EQ(AppendTo("torn", ""), "torn");
}

// A last line left torn by a killed run or a crash is ended before the new
// header, so the header starts a line of its own.
TEST(LogWriterTest, TornLastLineIsEndedFirst) {
  // The line end is chosen from the last byte before the marks, so "torn" with two marks counts as
  // torn, while a lone CR gets just its LF.
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } table[] = {
      {"an empty log", "", "NEW"},
      {"a log ending CR LF", "old\r\n", "old\r\nNEW"},
      {"a log ending LF", "old\n", "old\nNEW"},
      {"a log ending CR", "old\r", "old\r\nNEW"},
      {"a torn line", "old\r\nSender 1   All  torn",
       "old\r\nSender 1   All  torn\r\nNEW"},
      {"a torn line and marks", "old\r\ntorn\x1a\x1a", "old\r\ntorn\r\nNEW"},
      {"a line of marks only", "old\r\n\x1a", "old\r\nNEW"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(AppendTo(row.before, "NEW"), row.after) << row.name;
  }
}

// 13 lines of 81 bytes are 1053: two full buffers go out during the loop, and the last 29 bytes
// wait for Close.
TEST(LogWriterTest, WritesWholeBuffersThenTheRestAtClose) {
  FakeFileSystem files;
  auto log = OpenLog(files, "echolog");
  for (int i = 0; i < 13; ++i) {
    log->Write(std::string(79, 'c'));
    log->EndLine();
  }
  EXPECT_EQ(files["echolog"].write_sizes, std::vector<size_t>({512, 512}));
  log->Close();
  EXPECT_EQ(files["echolog"].write_sizes,
            std::vector<size_t>({512, 512, 13 * 81 - 1024}));
  EXPECT_EQ(files["echolog"].closes, 1);
  log->Close();
  EXPECT_EQ(files["echolog"].closes, 1);
}

TEST(LogWriterTest, FullDiskClosesTheLogAndLosesTheBuffer) {
  FakeFileSystem files;
  files["echolog"].bytes = "kept\r\n";
  files["echolog"].fail_write = ENOSPC;
  auto log = OpenLog(files, "echolog");
  try {
    log->Write(std::string(600, 'x'), 11);
    ADD_FAILURE() << "the full disk was not raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kDiskFull);
    EXPECT_EQ(e.checkpoint, 11);
  }
  EXPECT_FALSE(log->is_open());
  EXPECT_FALSE(files["echolog"].open);
  log->Close();  // nothing left to write
  EXPECT_EQ(files["echolog"].bytes, "kept\r\n");
}

// A disk that fills at any point of the run's lines leaves the old bytes
// and whole new lines, never a torn one.
TEST(LogWriterTest, DiskFillingAnywhereLeavesWholeLines) {
  const std::string line = std::string(79, 'r') + "\r\n";
  const struct {
    const char* old;
    std::string kept;  // what stays of the old bytes
  } logs[] = {{"", ""},
              {"old\r\n", "old\r\n"},
              {"torn", "torn"},
              {"old\r\n\x1a\x1a", "old\r\n"}};
  for (const auto& old : logs) {
    const std::string past_marks = old.kept;
    // The 15 lines take 1215 bytes, so the room runs from none to more than enough. Steps of 37
    // share no factor with 81, which moves the limit about within a line.
    for (int64_t room = 0; room < 1400; room += 37) {
      FakeFileSystem files;
      files["echolog"].bytes = old.old;
      files["echolog"].room = room;
      auto log = OpenLog(files, "echolog");
      int lines = 0;
      try {
        for (; lines < 15; ++lines) {
          log->Write(line.substr(0, 79));
          log->EndLine();
        }
        // The last 191 bytes are written only here, so Close can meet the full disk too.
        log->Close();
      } catch (const RunError& e) {
        EXPECT_EQ(e.code, kDiskFull);
      }
      const std::string& bytes = files["echolog"].bytes;
      ASSERT_GE(bytes.size(), past_marks.size()) << old.old << room;
      EXPECT_EQ(bytes.substr(0, past_marks.size()), past_marks)
          << old.old << ", room " << room;
      std::string added = bytes.substr(past_marks.size());
      // The CR LF that ends the old torn line is itself a whole line end, so it may stay even when
      // no new line fitted after it.
      if (past_marks == "torn" && !added.empty()) {
        EXPECT_EQ(added.substr(0, 2), "\r\n") << room;
        added.erase(0, 2);
      }
      EXPECT_EQ(added.size() % line.size(), 0u) << old.old << ", room " << room;
      for (size_t at = 0; at < added.size(); at += line.size()) {
        EXPECT_EQ(added.substr(at, line.size()), line) << room;
      }
    }
  }
}

// Written in runs, full buffers wait until kLogBuffersBehind of them go out
// together. A write that fails at any buffer of a run is met with the step
// that filled that buffer and the count noted as the one before it filled,
// and the log keeps the whole lines of the buffers before it.
TEST(LogWriterTest, RunsOfBuffersFailAtTheBufferTheyReach) {
  constexpr int kLines = 60;
  constexpr size_t kLine = 300;  // lines across buffers, 512 bytes each
  constexpr size_t kBuffers = kLines * kLine / kLogBufferSize;
  // The line during which buffer `i` fills.
  auto filled_in = [](size_t i) {
    return static_cast<int>((kLogBufferSize * (i + 1) - 1) / kLine);
  };
  for (size_t fail = 0; fail <= kBuffers; ++fail) {
    FakeFileSystem files;
    if (fail < kBuffers) {
      files["echolog"].fail_write = EIO;
      files["echolog"].fail_write_at = static_cast<int>(fail) + 1;
    }
    auto log = OpenLog(files, "echolog");
    int64_t messages = 0;
    log->WriteInRuns(messages);
    std::optional<RunError> failed;
    try {
      for (int line = 0; line < kLines; ++line) {
        if (line == filled_in(kLogBuffersBehind - 1)) {
          // A run waits until its last buffer fills.
          EXPECT_EQ(files["echolog"].bytes, "") << fail;
        }
        // A buffer is noted with the step of the write that fills it.
        log->Write(std::string(kLine - 2, static_cast<char>('a' + line % 26)),
                   100 + line);
        log->EndLine(100 + line);
        log->NoteCount(++messages);
      }
      log->EndRuns();
      log->Close();
    } catch (const RunError& e) {
      failed = e;
    }
    const std::string& bytes = files["echolog"].bytes;
    if (fail == kBuffers) {
      EXPECT_FALSE(failed);
      EXPECT_EQ(bytes.size(), kLines * kLine);
      continue;
    }
    ASSERT_TRUE(failed) << fail;
    EXPECT_EQ(failed->code, kDeviceIoError) << fail;
    EXPECT_EQ(failed->checkpoint, 100 + filled_in(fail)) << fail;
    EXPECT_EQ(log->messages_logged(), fail == 0 ? 0 : filled_in(fail - 1))
        << fail;
    EXPECT_EQ(bytes.size(), fail * kLogBufferSize / kLine * kLine) << fail;
  }
}

}  // namespace
}  // namespace msgscan
