/*
 * Manages descriptors through direct system calls and keeps no state between calls. Gaps among 0
 * to 2 are filled by number, the free count sets the soft limit against a tally of what is open,
 * and both writers share one loop that carries on after a partial write.
 */
#include "platform/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/retry.h"

namespace msgscan {

namespace {

// Highest descriptor looked at one by one where /proc cannot be listed.
constexpr int kProbeLimit = 4096;

// Descriptors open now, from /proc/self/fd (the listing's own left out).
int OpenDescriptors(int limit) {
  // The listing needs a descriptor itself, so with none left it fails and the probe below does the
  // counting.
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    int count = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (std::atoi(entry->d_name) != own) ++count;
    }
    ::closedir(dir);
    return count;
  }
  int count = 0;
  for (int fd = 0; fd < std::min(limit, kProbeLimit); ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ++count;
  }
  return count;
}

}  // namespace

bool OpenStandardDescriptors() {
  // Going upwards matters: with 0 open and 1 closed, open returns 1, since all below is taken by
  // then.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken: this one.
    int null = RetryOnInterrupt([] { return ::open("/dev/null", O_RDWR); });
    if (null != fd) {
      if (null >= 0) ::close(null);
      return false;
    }
  }
  return true;
}

int FreeDescriptorCount() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t soft = limit.rlim_cur;
  if (soft == RLIM_INFINITY || soft > static_cast<rlim_t>(INT_MAX)) {
    return INT_MAX / 2;
  }
  const int max = static_cast<int>(soft);
  // A soft limit lowered beneath what is already open would give a negative number. With 1024
  // allowed and 10 open, the result is 1014.
  return std::max(0, max - OpenDescriptors(max));
}

namespace {

void WriteNow(int fd, std::string_view line) {
  while (!line.empty()) {
    const ssize_t n =
        RetryOnInterrupt([&] { return ::write(fd, line.data(), line.size()); });
    // Zero bytes written ends the loop too, or it could spin without progress.
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WriteStandardErrorNow(std::string_view line) {
  WriteNow(STDERR_FILENO, line);
}

void WriteStandardOutputNow(std::string_view line) {
  WriteNow(STDOUT_FILENO, line);
}

}  // namespace msgscan
