#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"
#include "text/run_error.h"

namespace msgscan {
namespace {

using testing::FakeFileData;
using testing::FakeFileSystem;

class ScannerTest : public ::testing::Test {
 protected:
  // Opens a stream holding `bytes` and starts a scan of it.
  void Start(std::string bytes) {
    state_ = ScanState();
    files_["echotxt"] = FakeFileData();
    files_["echotxt"].bytes = std::move(bytes);
    stream_ = files_.Open("echotxt", OpenMode::kReadCreate);
    state_.streamLength = stream_->Length();
  }
  FakeFileData& data() { return files_["echotxt"]; }

  std::string Slot(int32_t size) {
    ReadField(state_, *stream_, size);
    return std::string(state_.field);
  }

  void Skip(std::string delimiter) {
    state_.delimiter = Text(delimiter);
    SkipPastDelimiter(state_, *stream_);
  }

  FakeFileSystem files_;
  std::unique_ptr<File> stream_;
  ScanState state_;
};

TEST_F(ScannerTest, StartValues) {
  ScanState fresh;
  EXPECT_TRUE(fresh.buffer.empty());
  EXPECT_TRUE(fresh.tail.empty());
  EXPECT_TRUE(fresh.delimiter.empty());
  EXPECT_TRUE(fresh.field.empty());
  EXPECT_EQ(fresh.scanPos, 0);
  EXPECT_EQ(fresh.bytesRequested, 0);
  EXPECT_EQ(fresh.chunkSize, 4096);
  EXPECT_FALSE(fresh.endOfData);
  EXPECT_TRUE(fresh.needRefill);
}

// Streams around the chunk size: how many reads, and what the last gives.
TEST_F(ScannerTest, ChunkEdges) {
  const struct {
    size_t length;
    std::vector<size_t> reads;
    int64_t requested;
  } table[] = {
      {0, {}, 0},
      {4095, {4096}, 4096},
      {4096, {4096}, 4096},
      {4097, {4096, 4096}, 8192},
  };
  for (const auto& row : table) {
    FakeFileSystem files;
    files["s"].bytes = std::string(row.length, 'x');
    auto stream = files.Open("s", OpenMode::kReadCreate);
    ScanState state;
    state.streamLength = stream->Length();
    state.delimiter = CharText(0);
    size_t total = 0;
    while (!state.endOfData) {
      RefillBuffer(state, *stream);
      if (!state.endOfData) total += state.buffer.size();
    }
    EXPECT_EQ(files["s"].read_sizes, row.reads) << row.length;
    EXPECT_EQ(state.bytesRequested, row.requested) << row.length;
    EXPECT_EQ(total, row.length);
  }
}

TEST_F(ScannerTest, EmptyStreamEndsAtTheFirstRead) {
  Start("");
  state_.field = "old";
  EXPECT_EQ(ReadField(state_, *stream_, 36), 0);
  EXPECT_TRUE(state_.endOfData);
  EXPECT_TRUE(data().read_sizes.empty());
  EXPECT_TRUE(state_.field.empty());
}

TEST_F(ScannerTest, SlotIsCutAtItsFirstZeroByte) {
  std::string slot1 = std::string("Ann") + std::string(33, '\0');
  std::string slot2(36, '\0');               // an empty field
  std::string slot3 = std::string(36, 'B');  // a field with no zero byte
  std::string rest = std::string("C\0D", 3);
  Start(slot1 + slot2 + slot3 + rest);
  EXPECT_EQ(Slot(36), "Ann");
  EXPECT_EQ(Slot(36), "");
  EXPECT_EQ(Slot(36), std::string(36, 'B'));
  EXPECT_EQ(Slot(3), "C");
  EXPECT_FALSE(state_.endOfData);
}

// A slot split between two chunks, and zero padding that runs to the end of
// a chunk: the field is the same as when it lies inside one chunk.
TEST_F(ScannerTest, SlotsAcrossTheChunkBoundary) {
  for (size_t split : {1, 2, 20, 35, 36}) {
    std::string lead(4096 - split, 'z');
    std::string slot = std::string("Sender Name") + std::string(25, '\0');
    std::string after = "NEXT";
    Start(lead + slot + after);
    EXPECT_EQ(Slot(static_cast<int32_t>(lead.size())), lead);
    EXPECT_EQ(Slot(36), "Sender Name") << split;
    EXPECT_EQ(Slot(4), "NEXT") << split;
  }
}

TEST_F(ScannerTest, StreamEndingInsideASlot) {
  Start("Partial");
  EXPECT_EQ(ReadField(state_, *stream_, 36), 7);
  EXPECT_EQ(std::string(state_.field), "Partial");
  EXPECT_EQ(ReadField(state_, *stream_, 36), 0);
  EXPECT_TRUE(state_.endOfData);
  EXPECT_TRUE(state_.field.empty());  // not a copy of the last field
}

TEST_F(ScannerTest, SkipEndsRightAfterTheDelimiter) {
  // The ending zero at the last byte of a chunk, and at the first of the next.
  for (size_t zero_at : {4095, 4096, 4097}) {
    std::string bytes(zero_at, 't');
    bytes[zero_at - 1] = '\0';
    Start(bytes + "after");
    Skip(std::string(1, '\0'));
    EXPECT_EQ(Slot(5), "after") << zero_at;
  }
}

TEST_F(ScannerTest, MultiByteDelimiterSplitByTheChunkBoundary) {
  std::string bytes(4095, 'a');
  bytes += "\x01PATH: 1/2";
  Start(bytes);
  Skip("\x01PATH");
  EXPECT_EQ(Slot(5), ": 1/2");
}

TEST_F(ScannerTest, LongTextIsPassedOverInBoundedMemory) {
  std::string text(300 * 1024, 'w');
  Start(text + std::string(1, '\0') + "tail");
  Skip(std::string(1, '\0'));
  EXPECT_LE(state_.buffer.size(), kChunkSize);
  EXPECT_EQ(Slot(4), "tail");
}

TEST_F(ScannerTest, MissingDelimiterEndsTheStream) {
  Start(std::string(10000, 'q'));
  Skip(std::string(1, '\0'));
  EXPECT_TRUE(state_.endOfData);
}

TEST_F(ScannerTest, OverlongJoinIsErrorFiveAtStepNine) {
  Start(std::string(100, 'x'));
  state_.tail = Text(std::string(kTextLimit - 50, 't'));
  try {
    RefillBuffer(state_, *stream_);
    ADD_FAILURE() << "the join was allowed to pass the text limit";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
    EXPECT_EQ(e.checkpoint, 9);
  }
}

TEST_F(ScannerTest, ReadFailureIsRaisedAtStepNine) {
  Start("some bytes");
  data().fail_read = EIO;
  try {
    ReadField(state_, *stream_, 4);
    ADD_FAILURE() << "the read failure was not raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kDeviceIoError);
    EXPECT_EQ(e.checkpoint, 9);
  }
}

TEST_F(ScannerTest, EndTestUsesTheLengthTakenAtOpen) {
  Start(std::string(5000, 'x'));
  data().bytes.append(10000, 'y');  // grown after the length was taken
  Skip(std::string(1, '\0'));
  EXPECT_TRUE(state_.endOfData);
  EXPECT_EQ(data().read_sizes.size(), 2u);
}

}  // namespace
}  // namespace msgscan
