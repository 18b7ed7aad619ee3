#ifndef MSGWRITE_BUNDLE_WRITER_H_
#define MSGWRITE_BUNDLE_WRITER_H_

#include <string>
#include <utility>
#include <vector>

namespace msgwrite {

// A ZIP archive (deflated) of `entries`, each a name and its bytes, as
// ArcMail bundles are made, written with libarchive.
std::string WriteZip(
    const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace msgwrite

#endif  // MSGWRITE_BUNDLE_WRITER_H_
