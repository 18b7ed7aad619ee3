#ifndef MSGSCAN_SHELL_LISTING_H_
#define MSGSCAN_SHELL_LISTING_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/directory.h"
#include "shell/name_list.h"

namespace msgscan::shell {

// DOS wildcard match: "*" any run of bytes, "?" any one byte, letters in
// either case.
bool MatchPattern(std::string_view pattern, std::string_view name);

bool HasWildcard(std::string_view pattern);

// Natural order of names: runs of digits compare as numbers ("2.msg" before
// "10.msg"), other bytes by value; names equal that way fall back to plain
// byte order, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// Calls `visit` with each regular file of `dir` whose name matches
// `pattern`, in natural order, until `visit` returns false. Symbolic links
// count only when they lead to a regular file; directories, devices and
// pipes are left out. The directory is read once, and the names are held
// compactly: about their own bytes and 5 more each. A failure to read the
// directory is raised; so is a listing of more names than can be held
// (error 14), so that no name is left out unseen.
void ForEachMatch(Directory& dir, std::string_view pattern,
                  const std::function<bool(std::string_view)>& visit);

// The same names, in a list of their own, sorted; and, when `stamp` is
// given, their ListingStamp, taken in the same read of the directory.
NameList ListMatches(Directory& dir, std::string_view pattern,
                     uint64_t* stamp = nullptr);

// Which files the names of `dir` that ListMatches lists for `pattern` lead
// to, in one value: it changes when such a name comes or goes or leads to
// another file (one renamed over it), and costs one more read of the
// directory.
uint64_t ListingStamp(Directory& dir, std::string_view pattern);

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_LISTING_H_
