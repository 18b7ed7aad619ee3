#include "shell/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "fakes.h"
#include "shell/read_ahead.h"
#include "temp_dir.h"

namespace msgscan::shell {
namespace {

const char kGather[] = "for %f in (*.msg) do copy echotxt + %f /b";

class InterpreterTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& command) {
    msgscan::testing::FakeConsole console(false);
    {
      Screen screen(console, true);
      Interpreter(*files_, stop_, screen).Run(command);
    }
    return console.output;
  }

  msgscan::testing::TempDir dir_;
  std::unique_ptr<FileSystem> files_ = PosixFileSystemAt(dir_.fd());
  msgscan::testing::FakeStop stop_;
};

TEST_F(InterpreterTest, RemRedirectionCreatesOrEmpties) {
  EXPECT_EQ(Run("rem>echotxt"), "");
  EXPECT_TRUE(dir_.Exists("echotxt"));
  dir_.Write("echotxt", "old stream");
  EXPECT_EQ(Run("REM > echotxt"), "");
  EXPECT_EQ(dir_.Read("echotxt"), "");
  EXPECT_EQ(Run("rem just a comment"), "");
  EXPECT_EQ(dir_.List(), std::vector<std::string>({"echotxt"}));
}

TEST_F(InterpreterTest, GatherAppendsEveryMessageInNaturalOrder) {
  dir_.Write("echotxt", "");
  dir_.Write("10.msg", "ten");
  dir_.Write("2.msg", std::string("t\0w\x1ao", 5));  // bytes go unchanged
  dir_.Write("1.MSG", "one");
  EXPECT_EQ(Run(kGather),
            "copy echotxt + 1.MSG /b\r\n        1 file(s) copied.\r\n"
            "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n"
            "copy echotxt + 10.msg /b\r\n        1 file(s) copied.\r\n");
  EXPECT_EQ(dir_.Read("echotxt"), std::string("onet\0w\x1aoten", 11));
}

TEST_F(InterpreterTest, HostileNamesAreGatheredAndNothingElseHappens) {
  const std::string names[] = {
      "a b.msg",   "x;touch y.msg", "$(id).msg",    "-rf.msg",
      "\"q\".msg", "l\nf.msg",      "e\x1b[2J.msg", "`id`.msg",
      "a+b.msg",   "/b.msg",        "%f.msg",       "> out.msg",
  };
  size_t total = 0;
  int n = 0;
  for (const std::string& name : names) {
    if (name.find('/') != std::string::npos) continue;  // not a file name
    std::string content = "<" + std::to_string(n++) + ">";
    dir_.Write(name, content);
    total += content.size();
  }
  dir_.Write("echotxt", "");
  auto before = dir_.List();
  Run(kGather);
  EXPECT_EQ(dir_.List(), before);  // no file made, none removed
  std::string stream = dir_.Read("echotxt");
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(stream.find("<" + std::to_string(i) + ">"), std::string::npos)
        << i;
  }
  EXPECT_EQ(stream.size(), total);
}

TEST_F(InterpreterTest, FailedCopyNamesTheFileAndTheRunGoesOn) {
  dir_.Write("echotxt", "");
  dir_.Write("1.msg", "one");
  dir_.Write("2.msg", "two");
  dir_.Write("3.msg", "three");
  // A file that vanishes is what a non-root test can make fail for sure.
  std::string out = Run("copy echotxt + gone.msg /b");
  EXPECT_NE(out.find("gone.msg"), std::string::npos);
  EXPECT_NE(out.find("        0 file(s) copied."), std::string::npos);
  Run(kGather);
  EXPECT_EQ(dir_.Read("echotxt"), "onetwothree");
}

TEST_F(InterpreterTest, RefusesWhatItDoesNotKnow) {
  dir_.Write("echotxt", "keep");
  dir_.Write("1.msg", "one");
  const struct {
    const char* command;
    const char* says;
  } table[] = {
      {"del echotxt", "Bad command or file name"},
      {"/bin/sh -c 'touch x'", "Bad command or file name"},
      {"for %f in (*.msg) do del %f", "Bad command or file name"},
      {"for %f in (*.msg) do for %g in (x) do rem", "Syntax error"},
      {"for %f in *.msg do copy echotxt + %f", "Syntax error"},
      {"copy echotxt + 1.msg /v", "Invalid switch - /v"},
      {"copy echotxt +", "Syntax error"},
      {"copy echotxt", "File cannot be copied onto itself - echotxt"},
      {"copy echotxt + echotxt", "File cannot be copied onto itself - echotxt"},
  };
  for (const auto& row : table) {
    std::string out = Run(row.command);
    EXPECT_NE(out.find(row.says), std::string::npos)
        << row.command << " said " << out;
  }
  EXPECT_EQ(dir_.Read("echotxt"), "keep");
  EXPECT_EQ(dir_.List(), std::vector<std::string>({"1.msg", "echotxt"}));
}

TEST_F(InterpreterTest, WritesNothingThroughALink) {
  msgscan::testing::TempDir outside;
  outside.Write("target", "precious");
  ASSERT_EQ(
      ::symlink(outside.Path("target").c_str(), dir_.Path("echotxt").c_str()),
      0);
  dir_.Write("1.msg", "one");
  EXPECT_NE(Run("rem>echotxt").find("File creation error"), std::string::npos);
  Run(kGather);
  EXPECT_EQ(outside.Read("target"), "precious");
}

TEST_F(InterpreterTest, CopyWithADestinationWritesItAnew) {
  dir_.Write("a", "A");
  dir_.Write("b", "B");
  dir_.Write("c", "old");
  Run("copy a + b c /b");
  EXPECT_EQ(dir_.Read("c"), "AB");
  EXPECT_EQ(dir_.Read("a"), "A");
  Run("copy a + b a /b");  // the first file named again: appended to
  EXPECT_EQ(dir_.Read("a"), "AB");
}

// The same commands on the fakes, with one failure injected at a time: what
// the interpreter shows, what the stream holds and the failure it returns.
TEST(InterpreterOnFakesTest, InjectedFailures) {
  const struct {
    const char* name;
    std::function<void(msgscan::testing::FakeFileSystem&)> inject;
    std::string shown;
    std::string stream;
    int32_t code;  // of the failure returned; 0 for none
  } table[] = {
      {"none", [](auto&) {},
       "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n",
       "onetwo", 0},
      {"a message that cannot be opened",
       [](auto& files) { files["1.msg"].fail_open = EACCES; },
       "copy echotxt + 1.msg /b\r\nPermission denied - 1.msg\r\n"
       "        0 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n",
       "two", 75},
      {"a message that cannot be read",
       [](auto& files) { files["2.msg"].fail_read = EIO; },
       "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\nInput/output error - 2.msg\r\n"
       "        0 file(s) copied.\r\n",
       "one", 57},
      {"a full disk", [](auto& files) { files["echotxt"].room = 3; },
       "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\nNo space left on device - echotxt\r\n"
       "        0 file(s) copied.\r\n",
       "one", 61},
      {"a disk that fills inside a message: none of it stays",
       [](auto& files) { files["echotxt"].room = 5; },
       "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\nNo space left on device - echotxt\r\n"
       "        0 file(s) copied.\r\n",
       "one", 61},
      {"a close that fails once a message is read",
       [](auto& files) { files["1.msg"].fail_close = EIO; },
       "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
       "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n",
       "onetwo", 0},
      {"a message that is not a regular file",
       [](auto& files) { files["1.msg"].type = EntryType::kUnknown; },
       "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n", "two", 0},
  };
  for (const auto& row : table) {
    msgscan::testing::FakeFileSystem files;
    files["1.msg"].bytes = "one";
    files["2.msg"].bytes = "two";
    files["echotxt"].bytes = "";
    row.inject(files);
    msgscan::testing::FakeConsole console(false);
    msgscan::testing::FakeStop stop;
    std::optional<RunError> failure;
    {
      Screen screen(console, true);
      failure = Interpreter(files, stop, screen).Run(kGather);
    }
    EXPECT_EQ(console.output, row.shown) << row.name;
    EXPECT_EQ(files["echotxt"].bytes, row.stream) << row.name;
    EXPECT_EQ(failure ? failure->code : 0, row.code) << row.name;
    EXPECT_FALSE(files["echotxt"].open) << row.name;
  }
}

// A stream that a failed copy cannot be cut back out of cannot be trusted:
// the line fails as a whole.
TEST(InterpreterOnFakesTest, StreamThatCannotBeCutBack) {
  msgscan::testing::FakeFileSystem files;
  files["1.msg"].bytes = "one";
  files["echotxt"].room = 2;
  files["echotxt"].fail_truncate = EIO;
  msgscan::testing::FakeConsole console(false);
  msgscan::testing::FakeStop stop;
  Screen screen(console, true);
  try {
    Interpreter(files, stop, screen).Run(kGather);
    ADD_FAILURE() << "no failure raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.err, EIO);
    EXPECT_EQ(error.name, "echotxt");
  }
}

TEST(InterpreterOnFakesTest, StreamThatCannotBeEmptied) {
  msgscan::testing::FakeFileSystem files;
  files["echotxt"].bytes = "old";
  files["echotxt"].fail_truncate = EIO;
  msgscan::testing::FakeConsole console(false);
  msgscan::testing::FakeStop stop;
  std::optional<RunError> failure;
  {
    Screen screen(console, true);
    failure = Interpreter(files, stop, screen).Run("rem>echotxt");
  }
  EXPECT_EQ(console.output, "File creation error - echotxt\r\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, 57);
  EXPECT_EQ(failure->err, EIO);
  EXPECT_EQ(failure->name, "echotxt");
}

// A stop is honoured between two files: the file being copied is whole.
TEST(InterpreterOnFakesTest, StopsAfterTheFileBeingCopied) {
  msgscan::testing::FakeFileSystem files;
  msgscan::testing::FakeStop stop;
  for (const char* name : {"1.msg", "2.msg", "3.msg"}) files[name].bytes = name;
  files["echotxt"].bytes = "";
  files["2.msg"].on_open = [&] { stop.signal = 15; };
  msgscan::testing::FakeConsole console(false);
  {
    Screen screen(console, true);
    Interpreter(files, stop, screen).Run(kGather);
  }
  EXPECT_EQ(files["echotxt"].bytes, "1.msg2.msg");
  EXPECT_EQ(console.output,
            "copy echotxt + 1.msg /b\r\n        1 file(s) copied.\r\n"
            "copy echotxt + 2.msg /b\r\n        1 file(s) copied.\r\n");
}

// What the interpreter told of the files it emptied and appended to.
class RecordedEvents : public FileEvents {
 public:
  void Emptied(const std::string& name) override {
    said.push_back("emptied " + name);
  }
  void Appended(const std::string& name, std::string_view,
                int64_t bytes) override {
    said.push_back(name + " +" + std::to_string(bytes));
  }
  void Missed(std::string_view source) override {
    said.push_back("missed " + std::string(source));
  }
  std::vector<std::string> said;
};

struct Outcome {
  std::string screen;
  std::string stream;
  std::vector<std::string> events;
  std::string errors;  // what went to standard error
  int32_t code = 0;
};

// Files of many sizes, one too large to hold whole; the first ones slow to
// read, so that reading ahead finishes them out of order.
void MakeFolder(msgscan::testing::FakeFileSystem& files, int count) {
  for (int i = 1; i <= count; ++i) {
    const size_t size = i == 7 ? kHeldWhole + 5000 : (i * 7919) % 150000;
    std::string bytes(size, static_cast<char>('a' + i % 26));
    files[std::to_string(i) + ".msg"].bytes = bytes;
    if (i <= 3)
      files[std::to_string(i) + ".msg"].read_delay =
          std::chrono::milliseconds(3);
  }
  files["echotxt"].bytes = "";
}

// How the files are read: on how many readers, how many of them the system
// starts, and how many descriptors the process has.
struct Readers {
  int readers = 0;
  int refuse_after = -1;
  int descriptor_limit = -1;
};

Outcome RunOn(msgscan::testing::FakeFileSystem& files,
              const std::string& command, const Readers& how,
              msgscan::testing::FakeStop* stop = nullptr) {
  msgscan::testing::FakeConsole console(false);
  msgscan::testing::FakeStop no_stop;
  msgscan::testing::FakeThreadStarter threads;
  threads.refuse_after = how.refuse_after;
  files.descriptor_limit = how.descriptor_limit;
  RecordedEvents events;
  Outcome outcome;
  {
    Screen screen(console, false);
    InterpreterParts parts;
    parts.events = &events;
    parts.errors = &console;
    parts.threads = &threads;
    parts.readers = how.readers;
    std::optional<RunError> failure =
        Interpreter(files, stop ? *stop : no_stop, screen, parts).Run(command);
    outcome.code = failure ? failure->code : 0;
  }
  outcome.screen = console.output;
  outcome.errors = console.errors;
  outcome.stream = files["echotxt"].bytes;
  outcome.events = events.said;
  return outcome;
}

// The bytes of the files that `screen` says were copied, in its order.
std::string ShownAsCopied(msgscan::testing::FakeFileSystem& files,
                          const std::string& screen) {
  std::string stream;
  const std::string echo = "copy echotxt + ";
  for (size_t at = screen.find(echo); at != std::string::npos;
       at = screen.find(echo, at + 1)) {
    const size_t name_end = screen.find(" /b\r\n", at);
    const std::string name =
        screen.substr(at + echo.size(), name_end - at - echo.size());
    const size_t result = screen.find("file(s) copied.", name_end);
    if (screen[result - 2] == '1') stream += files[name].bytes;
  }
  return stream;
}

// The gathering loop with its files read ahead, on threads or not, with
// threads refused and descriptors short, gives what one copy after another
// gives under the same limit: the same screen, stream, file bounds, failure
// and standard error, whatever fails; and the stream holds exactly the
// files the screen says were copied.
TEST(InterpreterOnFakesTest, ReadAheadIsOneCopyAfterAnother) {
  constexpr int kFiles = 40;
  std::string one_by_one = "for %f in (";
  for (int i = 1; i <= kFiles; ++i) {
    one_by_one += std::to_string(i) + ".msg ";
  }
  one_by_one += ") do copy echotxt + %f /b";
  using Inject = std::function<void(msgscan::testing::FakeFileSystem&)>;
  const struct {
    const char* name;
    Inject inject;
  } faults[] = {
      {"nothing fails", [](auto&) {}},
      {"a file that cannot be opened",
       [](auto& files) { files["5.msg"].fail_open = EACCES; }},
      {"a read that fails inside a file",
       [](auto& files) {
         files["13.msg"].fail_read = EIO;  // 102,947 bytes: the second block
         files["13.msg"].fail_read_at = 2;
       }},
      {"a close that fails once a file is read",
       [](auto& files) { files["9.msg"].fail_close = EIO; }},
      {"a disk that fills inside the first file",
       [](auto& files) { files["echotxt"].room = 1000; }},
      {"a disk that fills inside a large write",
       [](auto& files) { files["echotxt"].room = 1500000; }},
      {"a disk that fills inside the large file",
       [](auto& files) { files["echotxt"].room = 500000; }},
      {"a disk that fills at the end of a file",
       [](auto& files) {
         files["echotxt"].room = static_cast<int64_t>(
             files["1.msg"].bytes.size() + files["2.msg"].bytes.size());
       }},
      {"a disk that fills after the large file",
       [](auto& files) { files["echotxt"].room = 3500000; }},
  };
  const Readers ways[] = {
      {0, -1, -1},  // each file read by its copy
      {4, -1, -1},  // read ahead
      {4, 0, -1},   // no thread can be started
      {4, 2, -1},   // two of the four
      {4, -1, 2},   // descriptors for one copy after another, no more
      {4, -1, 4},   // for one reader
      {4, -1, 6},   // for three
  };
  for (const auto& fault : faults) {
    for (const Readers& how : ways) {
      const std::string row = std::string(fault.name) + ", " +
                              std::to_string(how.readers) + " readers, " +
                              std::to_string(how.refuse_after) + " threads, " +
                              std::to_string(how.descriptor_limit) + " files";
      msgscan::testing::FakeFileSystem reference_files;
      MakeFolder(reference_files, kFiles);
      fault.inject(reference_files);
      const Outcome reference = RunOn(reference_files, one_by_one,
                                      Readers{0, -1, how.descriptor_limit});
      msgscan::testing::FakeFileSystem files;
      MakeFolder(files, kFiles);
      fault.inject(files);
      const Outcome got = RunOn(files, kGather, how);
      EXPECT_EQ(got.screen, reference.screen) << row;
      EXPECT_EQ(got.stream, reference.stream) << row;
      EXPECT_EQ(got.events, reference.events) << row;
      EXPECT_EQ(got.code, reference.code) << row;
      EXPECT_EQ(got.errors, reference.errors) << row;
      EXPECT_EQ(got.stream, ShownAsCopied(files, got.screen)) << row;
      EXPECT_EQ(got.code != 0, !got.errors.empty()) << row;
      if (how.descriptor_limit >= 0) {
        EXPECT_LE(files.most_descriptors, how.descriptor_limit) << row;
      }
    }
  }
}

// A file that goes between the listing and its copy is shown as missing,
// is told as missed (so that no --new run takes it for purged), and costs
// nothing else, read ahead or not.
TEST(InterpreterOnFakesTest, VanishedFileIsNoFailureReadAheadOrNot) {
  std::vector<Outcome> outcomes;
  for (int readers : {0, 4}) {
    msgscan::testing::FakeFileSystem files;
    MakeFolder(files, 12);
    files["4.msg"].fail_open = ENOENT;
    outcomes.push_back(RunOn(files, kGather, Readers{readers}));
    EXPECT_EQ(outcomes.back().errors, "") << readers;
    EXPECT_EQ(outcomes.back().code, 0) << readers;
    EXPECT_NE(outcomes.back().screen.find(
                  "copy echotxt + 4.msg /b\r\nNo such file or directory - "
                  "4.msg\r\n        0 file(s) copied.\r\n"),
              std::string::npos);
    const std::vector<std::string>& said = outcomes.back().events;
    EXPECT_EQ(std::count(said.begin(), said.end(), "missed 4.msg"), 1)
        << readers;
  }
  EXPECT_EQ(outcomes[0].screen, outcomes[1].screen);
  EXPECT_EQ(outcomes[0].stream, outcomes[1].stream);
}

// A stop asked for while files are in flight: the stream holds whole files,
// in order, and the screen shows a line for each of them and no more.
TEST(InterpreterOnFakesTest, StopWhileFilesAreInFlight) {
  for (int readers : {0, 4}) {
    msgscan::testing::FakeFileSystem files;
    msgscan::testing::FakeStop stop;
    MakeFolder(files, 60);
    files["30.msg"].on_open = [&] { stop.signal = 15; };
    const Outcome got = RunOn(files, kGather, Readers{readers}, &stop);
    std::string whole;
    size_t copied = 0;
    for (int i = 1; i <= 60 && whole.size() < got.stream.size(); ++i) {
      whole += files[std::to_string(i) + ".msg"].bytes;
      ++copied;
    }
    EXPECT_EQ(got.stream, whole) << readers;
    EXPECT_LT(copied, 60u) << readers;
    size_t shown = 0;
    for (size_t at = got.screen.find("1 file(s) copied.");
         at != std::string::npos;
         at = got.screen.find("1 file(s) copied.", at + 1)) {
      ++shown;
    }
    EXPECT_EQ(shown, copied) << readers;
    EXPECT_EQ(got.events.size(), copied) << readers;
  }
}

}  // namespace
}  // namespace msgscan::shell
