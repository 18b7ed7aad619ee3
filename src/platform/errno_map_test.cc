/*
 * Checks the path of a system error through the program: an errno becomes a program code, the
 * error raised from it picks up the checkpoint of the step it is raised in, and the finished error
 * becomes one line for the user.
 */
#include "platform/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "text/run_error.h"

namespace msgscan {
namespace {

TEST(ErrnoMapTest, SystemErrorsMapToTheProgramsCodes) {
  const struct {
    int err;
    int32_t code;
  } table[] = {
      {EACCES, 75},  {EPERM, 75},   {EISDIR, 75}, {EROFS, 70},  {EAGAIN, 70},
      {ETXTBSY, 70}, {ENOSPC, 61},  {EDQUOT, 61}, {EMFILE, 67}, {ENFILE, 67},
      {ENOENT, 76},  {ENOTDIR, 76}, {EIO, 57},    {ENOMEM, 14}, {ESPIPE, 63},
      {ENXIO, 68},   {EPROTO, 57},  // anything else the system reports
  };
  for (const auto& row : table) {
    // The errno is printed on a mismatch because all rows share this one check.
    EXPECT_EQ(ErrorCodeForErrno(row.err), row.code) << row.err;
  }
}

TEST(ErrnoMapTest, RaisedInTheStepThatRunsIt) {
  try {
    InStep(15, [] { RaiseErrno(ENOSPC); });
    // Without this, a call that returned normally would skip the handler and the test would pass.
    ADD_FAILURE() << "nothing was raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kDiskFull);
    EXPECT_EQ(e.checkpoint, 15);
  }
}

// Checkpoints 4 and 9 are set below but appear in no expected line.
TEST(ErrnoMapTest, ReasonLines) {
  RunError no_memory(kOutOfStringSpace, 4);
  no_memory.words = "out of memory";
  const struct {
    RunError error;
    const char* line;
  } table[] = {
      {ErrnoError(EACCES, "echolog"), "msgscan: echolog: Permission denied\n"},
      {ErrnoError(EIO, "reading the folder"),
       "msgscan: reading the folder: Input/output error\n"},
      {FileError(kPathFileAccessError, "echotxt", "Not a regular file"),
       "msgscan: echotxt: Not a regular file\n"},
      {no_memory, "msgscan: out of memory\n"},
      {RunError(kIllegalFunctionCall, 9), "msgscan: illegal function call\n"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ReasonLine(row.error), row.line);
  }
}

}  // namespace
}  // namespace msgscan
