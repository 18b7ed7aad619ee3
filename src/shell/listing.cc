#include "shell/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace msgscan::shell {

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) ==
         std::tolower(static_cast<unsigned char>(b));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 as the natural order puts `a` before, level with or after `b`.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t i_end = i;
      size_t j_end = j;
      while (i_end < a.size() && IsDigit(a[i_end])) ++i_end;
      while (j_end < b.size() && IsDigit(b[j_end])) ++j_end;
      std::string_view x = a.substr(i, i_end - i);
      std::string_view y = b.substr(j, j_end - j);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
      i = i_end;
      j = j_end;
      continue;
    }
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  // Iterative match with backtracking to the last "*".
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  int c = NaturalCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

namespace {

// The smallest names of one read of the directory that come after the names
// already visited: a max-heap of names kept in one block of bytes, so that
// its size in memory is bounded by the window.
class Window {
 public:
  // Room for the whole budget is set aside at once; pages that are never
  // written are never taken from the system.
  explicit Window(size_t budget) : budget_(budget) {
    arena_.reserve(budget_ + kMaxName);
    heap_.reserve(budget_ / sizeof(Entry) + 1);
  }

  // Offers `name`; returns false when a name had to be dropped for lack of
  // room, so another read of the directory is needed.
  bool Offer(std::string_view name) {
    if (Full() && !NaturalLess(name, Top())) return false;
    if (arena_.size() + name.size() > arena_.capacity()) Compact();
    Entry entry{static_cast<uint32_t>(arena_.size()),
                static_cast<uint32_t>(name.size())};
    arena_.append(name);
    heap_.push_back(entry);
    std::push_heap(heap_.begin(), heap_.end(), OrderOf());
    bool kept_all = true;
    while (Used() > budget_ && heap_.size() > 1) {
      std::pop_heap(heap_.begin(), heap_.end(), OrderOf());
      dropped_ += heap_.back().length;
      heap_.pop_back();
      kept_all = false;
    }
    return kept_all;
  }

  // Calls `visit` with the names held, in natural order, and empties the
  // window. Returns the last name visited.
  std::string Drain(const std::function<void(const std::string&)>& visit) {
    std::sort_heap(heap_.begin(), heap_.end(), OrderOf());
    std::string name;
    for (const Entry& e : heap_) {
      name.assign(View(e));
      visit(name);
    }
    heap_.clear();
    arena_.clear();
    dropped_ = 0;
    return name;
  }

  bool empty() const { return heap_.empty(); }

 private:
  struct Entry {
    uint32_t offset;
    uint32_t length;
  };
  static constexpr size_t kMaxName = 256;  // NAME_MAX and its zero
  struct Order {
    const Window* window;
    bool operator()(const Entry& a, const Entry& b) const {
      return NaturalLess(window->View(a), window->View(b));
    }
  };
  Order OrderOf() const { return Order{this}; }

  std::string_view View(const Entry& e) const {
    return std::string_view(arena_).substr(e.offset, e.length);
  }
  std::string_view Top() const { return View(heap_.front()); }
  size_t Used() const {
    return arena_.size() - dropped_ + heap_.size() * sizeof(Entry);
  }
  bool Full() const { return !heap_.empty() && Used() >= budget_; }

  // Moves the names still held to the front of the arena, in place, and
  // puts the heap back together.
  void Compact() {
    std::sort(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) {
      return a.offset < b.offset;
    });
    uint32_t end = 0;
    for (Entry& e : heap_) {
      std::memmove(arena_.data() + end, arena_.data() + e.offset, e.length);
      e.offset = end;
      end += e.length;
    }
    arena_.resize(end);
    dropped_ = 0;
    std::make_heap(heap_.begin(), heap_.end(), OrderOf());
  }

  const size_t budget_;
  std::string arena_;
  std::vector<Entry> heap_;
  size_t dropped_ = 0;  // bytes of the arena no entry uses
};

bool IsRegular(int dir_fd, const struct dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  return ::fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void ForEachMatch(int dir_fd, std::string_view pattern,
                  const std::function<void(const std::string&)>& visit,
                  size_t window_size) {
  std::string last;  // the greatest name visited so far
  bool any = false;
  Window window(window_size);
  while (true) {
    int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    bool complete = true;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (any && !NaturalLess(last, name)) continue;
      if (!MatchPattern(pattern, name)) continue;
      if (!IsRegular(dir_fd, *entry)) continue;
      if (!window.Offer(name)) complete = false;
    }
    ::closedir(dir);
    if (window.empty()) return;
    last = window.Drain(visit);
    if (complete) return;
    any = true;
  }
}

std::vector<std::string> ListMatches(int dir_fd, std::string_view pattern,
                                     size_t window) {
  std::vector<std::string> names;
  ForEachMatch(
      dir_fd, pattern, [&](const std::string& name) { names.push_back(name); },
      window);
  return names;
}

}  // namespace msgscan::shell
