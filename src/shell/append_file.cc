// Files are opened without following a final symbolic link for writing and
// without blocking (a pipe or device named like a message must not hang the
// run), then checked to be regular files before a byte moves.
#include "shell/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace msgscan::shell {

namespace {

std::string Failure(int err, const std::string& name) {
  return std::string(std::strerror(err)) + " - " + name;
}

// Opens `name` with `flags` and checks that it is a regular file; clears
// O_NONBLOCK again once it is known to be one.
int OpenRegular(int dir_fd, const std::string& name, int flags,
                AppendResult& error, struct stat& st) {
  int fd = ::openat(dir_fd, name.c_str(),
                    flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    error = Failure(errno, name);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "Not a regular file - " + name;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Copies `length` bytes from `from` to `to` with read and write.
void CopyByHand(int from, int to, off_t length, int& err) {
  char block[64 * 1024];
  while (length > 0) {
    size_t want = length < static_cast<off_t>(sizeof block)
                      ? static_cast<size_t>(length)
                      : sizeof block;
    ssize_t got = ::read(from, block, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      err = errno;
      return;
    }
    if (got == 0) return;  // the file shrank
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, block + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        err = errno;
        return;
      }
      done += put;
    }
    length -= got;
  }
}

}  // namespace

int OpenDestination(int dir_fd, const std::string& destination, bool empty_it,
                    AppendResult& error) {
  struct stat st;
  int fd = OpenRegular(dir_fd, destination, O_WRONLY | O_CREAT | O_NOFOLLOW,
                       error, st);
  if (fd >= 0 && empty_it && ::ftruncate(fd, 0) != 0) {
    error = Failure(errno, destination);
    ::close(fd);
    return -1;
  }
  if (fd >= 0 && ::lseek(fd, 0, SEEK_END) < 0) {
    error = Failure(errno, destination);
    ::close(fd);
    return -1;
  }
  return fd;
}

AppendResult AppendFile(int dir_fd, int destination_fd,
                        const std::string& destination,
                        const std::string& source) {
  AppendResult error;
  struct stat st;
  int from = OpenRegular(dir_fd, source, O_RDONLY, error, st);
  if (from < 0) return error;
  struct stat dest;
  if (::fstat(destination_fd, &dest) == 0 && dest.st_dev == st.st_dev &&
      dest.st_ino == st.st_ino) {
    ::close(from);
    return "File cannot be copied onto itself - " + source;
  }
  off_t left = st.st_size;
  int err = 0;
  bool by_hand = false;
  while (left > 0) {
    ssize_t moved = ::copy_file_range(from, nullptr, destination_fd, nullptr,
                                      static_cast<size_t>(left), 0);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                      errno == EOPNOTSUPP || errno == EBADF)) {
      by_hand = true;
      break;
    }
    if (moved < 0) {
      err = errno;
      break;
    }
    if (moved == 0) break;
    left -= moved;
  }
  if (by_hand) CopyByHand(from, destination_fd, left, err);
  ::close(from);
  if (err == 0) return {};
  // A lack of room is the destination's fault; anything else, the source's.
  bool no_room = err == ENOSPC || err == EDQUOT || err == EFBIG;
  return Failure(err, no_room ? destination : source);
}

AppendResult CreateEmpty(int dir_fd, const std::string& name) {
  AppendResult error;
  int fd = OpenDestination(dir_fd, name, true, error);
  if (fd >= 0) ::close(fd);
  return error;
}

}  // namespace msgscan::shell
