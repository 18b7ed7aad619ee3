#ifndef MSGSCAN_NODE_FIDOCONFIG_H_
#define MSGSCAN_NODE_FIDOCONFIG_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "text/base_kind.h"

namespace msgscan {

// One area line of the node's config, as written, with the defaults in
// force where it stands already applied.
struct ConfigArea {
  std::string keyword;  // EchoArea, NetmailArea, LocalArea, BadArea, DupeArea
  std::string name;
  std::string path;
  // The -b kind (a folder of stored messages when none is named), or the
  // -b value in lower case when msgscan does not read that kind ("hudson").
  BaseKind base = BaseKind::kMsg;
  std::string unread_base;
  bool pass = false;  // -pass
  std::string description;
  std::string file;  // where it was read
  int line = 0;
};

// What the node's config says that msgscan uses.
struct NodeConfig {
  std::vector<ConfigArea> areas;  // in the order of the files
  std::string sysop;
  // The system's name (Name) and its first address (Address).
  std::string name;
  std::string address;
  // The mailer's outbound for the main zone (Outbound), and the inbounds
  // (Inbound, ProtInbound, LocalInbound), each once, in the order named.
  std::string outbound;
  std::vector<std::string> inbounds;
  // One line for each line that was skipped, "FILE:LINE: why".
  std::vector<std::string> warnings;
  // The same for the area lines the tosser would not take either (an area
  // without a path, a message base type no tosser knows): the run says
  // them, scans the good areas, and ends with status 2.
  std::vector<std::string> mistakes;
};

// A file of the config as read: its bytes, and which file it is (an
// include of the same file by any path, or through a link, is a loop).
struct ConfigFile {
  std::string bytes;
  FileId id;
};

// Reads the file at a path, or raises a RunError.
using ConfigReader = std::function<ConfigFile(const std::string& path)>;
// The value of an environment variable, if it is set.
using ConfigVariable =
    std::function<std::optional<std::string>(const std::string& name)>;

// Reads the fidoconfig file `path` the way the tosser does: keywords in any
// case, comments ("#", or the commentChar character, at the start of a line
// or after a blank), lines continued by a trailing " \", includes (relative
// to the including file's folder; a loop is reported, not followed), set
// and [NAME] substitution ([NAME] from the set variables, then the
// environment; [module] is msgscan and [OS] UNIX), if / if not / elseif /
// else / endif with ==, !=, =~ and !~ (shell patterns, any case), ifdef and
// ifndef, EchoAreaDefaults (OFF to end them), and the area lines. A line
// that needs the output of a `command` is never run: it is skipped with a
// warning, as is a line that cannot be parsed. A file that cannot be read
// (the config, or one it includes, named with the including line) is
// raised, and so, as error 2 with its file and line, is what the tosser
// would not take either: a [NAME] that is not set (outside double quotes),
// an if without its endif, includes nested deeper than 16, and a line or a
// value longer than 64 KB.
NodeConfig ReadFidoconfig(const std::string& path, const ConfigReader& read,
                          const ConfigVariable& environment);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_FIDOCONFIG_H_
