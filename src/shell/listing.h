#ifndef MSGSCAN_SHELL_LISTING_H_
#define MSGSCAN_SHELL_LISTING_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace msgscan::shell {

// DOS wildcard match: "*" any run of bytes, "?" any one byte, letters in
// either case.
bool MatchPattern(std::string_view pattern, std::string_view name);

bool HasWildcard(std::string_view pattern);

// Natural order of names: runs of digits compare as numbers ("2.msg" before
// "10.msg"), other bytes by value; names equal that way fall back to plain
// byte order, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// Bytes of names (and their bookkeeping) a listing holds at most. A
// directory with more matching names than fit is read again for each
// further window of names, so memory stays the same however many files
// there are.
inline constexpr size_t kListingWindow = 384 * 1024;

// Calls `visit` with each regular file of the directory `dir_fd` whose name
// matches `pattern`, in natural order. Symbolic links count only when they
// lead to a regular file; directories, devices and pipes are left out.
void ForEachMatch(int dir_fd, std::string_view pattern,
                  const std::function<void(const std::string&)>& visit,
                  size_t window = kListingWindow);

// The same names, collected.
std::vector<std::string> ListMatches(int dir_fd, std::string_view pattern,
                                     size_t window = kListingWindow);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_LISTING_H_
