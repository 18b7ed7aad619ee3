// Files are opened without blocking (a pipe or device named like a message
// must not hang the run) and checked to be regular files before a byte
// moves; the destination is never opened through a final symbolic link.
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

// Opens `name` with `flags` and checks that it is a regular file.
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
  return fd;
}

// Copies `length` bytes from `from` to `to` with read and write, counting
// what was written in `moved`.
void CopyByHand(int from, int to, off_t length, int& err, int64_t& moved) {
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
      moved += put;
    }
    length -= got;
  }
}

}  // namespace

AppendResult OpenDestination(int dir_fd, const std::string& name, bool empty_it,
                             Destination& destination) {
  AppendResult error;
  struct stat st;
  int fd =
      OpenRegular(dir_fd, name, O_WRONLY | O_CREAT | O_NOFOLLOW, error, st);
  if (fd < 0) return error;
  // Writing does not wait on anything; the flag only kept the open from it.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if ((empty_it && ::ftruncate(fd, 0) != 0) || ::lseek(fd, 0, SEEK_END) < 0) {
    error = Failure(errno, name);
    ::close(fd);
    return error;
  }
  destination = Destination{name, fd, st.st_dev, st.st_ino};
  return {};
}

void CloseDestination(Destination& destination) {
  if (destination.fd >= 0) ::close(destination.fd);
  destination = Destination();
}

AppendResult AppendFile(int dir_fd, const Destination& destination,
                        const std::string& source, int64_t& appended) {
  appended = 0;
  AppendResult error;
  struct stat st;
  int from = OpenRegular(dir_fd, source, O_RDONLY, error, st);
  if (from < 0) return error;
  if (st.st_dev == destination.device && st.st_ino == destination.inode) {
    ::close(from);
    return "File cannot be copied onto itself - " + source;
  }
  off_t left = st.st_size;
  int err = 0;
  bool by_hand = false;
  while (left > 0) {
    ssize_t moved = ::copy_file_range(from, nullptr, destination.fd, nullptr,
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
    appended += moved;
  }
  if (by_hand) CopyByHand(from, destination.fd, left, err, appended);
  ::close(from);
  if (err == 0) return {};
  // A lack of room is the destination's fault; anything else, the source's.
  bool no_room = err == ENOSPC || err == EDQUOT || err == EFBIG;
  return Failure(err, no_room ? destination.name : source);
}

AppendResult CreateEmpty(int dir_fd, const std::string& name) {
  Destination destination;
  AppendResult error = OpenDestination(dir_fd, name, true, destination);
  CloseDestination(destination);
  return error;
}

}  // namespace msgscan::shell
