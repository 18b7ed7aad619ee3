// An outbound is read as its names say: each zone's folder is listed once,
// each name that is a link's (NNNNnnnn.EXT, net and node in hex) is taken
// for what its ending says, and only flow files are opened, to read the
// files they name, which are looked at and never opened. A mailer and a
// tosser may be at work meanwhile: a file that is gone by the time it is
// looked at is said, not failed on.
#include "node/outbound.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <tuple>

#include "base/message_base.h"
#include "node/inbound.h"
#include "platform/directory.h"
#include "text/ascii.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

// What an ending says: a packet, a flow file, a request or a flag, and the
// flavour.
struct Ending {
  std::string_view ending;
  enum class What { kPacket, kFlow, kRequest, kBusy, kHold } what;
  std::string_view flavour;
};

constexpr Ending kEndings[] = {
    {"out", Ending::What::kPacket, "normal"},
    {"cut", Ending::What::kPacket, "crash"},
    {"hut", Ending::What::kPacket, "hold"},
    {"dut", Ending::What::kPacket, "direct"},
    {"iut", Ending::What::kPacket, "immediate"},
    {"flo", Ending::What::kFlow, "normal"},
    {"clo", Ending::What::kFlow, "crash"},
    {"hlo", Ending::What::kFlow, "hold"},
    {"dlo", Ending::What::kFlow, "direct"},
    {"ilo", Ending::What::kFlow, "immediate"},
    {"req", Ending::What::kRequest, ""},
    {"bsy", Ending::What::kBusy, ""},
    {"csy", Ending::What::kBusy, ""},
    {"hld", Ending::What::kHold, ""},
};

std::optional<int> HexOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    const char lower = AsciiLower(c);
    int digit;
    if (lower >= '0' && lower <= '9') {
      digit = lower - '0';
    } else if (lower >= 'a' && lower <= 'f') {
      digit = lower - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The net and node (or the point, in a point's folder) of NNNNnnnn.EXT,
// and its ending; none for another name.
struct LinkName {
  int high = 0, low = 0;
  std::string_view ending;
};
std::optional<LinkName> LinkNameOf(std::string_view name) {
  if (name.size() != 12 || name[8] != '.') return std::nullopt;
  const std::optional<int> high = HexOf(name.substr(0, 4));
  const std::optional<int> low = HexOf(name.substr(4, 4));
  if (!high || !low) return std::nullopt;
  return LinkName{*high, *low, name.substr(9)};
}

const Ending* EndingOf(std::string_view ending) {
  for (const Ending& e : kEndings) {
    if (EqualsIgnoringCase(ending, e.ending)) return &e;
  }
  return nullptr;
}

using Key = std::tuple<int, int, int, int>;  // zone, net, node, point

// The names of a folder's entries, sorted.
std::vector<std::string> SortedNames(FileSystem& folder) {
  std::unique_ptr<Directory> listing = folder.OpenDirectory();
  std::vector<std::string> names;
  std::string_view name;
  EntryType type;
  while (listing->Next(name, type)) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

Key KeyOf(const Address& a) {
  return {a.zone.value_or(0), a.net, a.node, a.point};
}

class OutboundReader {
 public:
  // `root`: where a flow file's lines that are absolute paths are looked
  // at.
  OutboundReader(OutboundView& view, FileSystem& root)
      : view_(view), root_(root) {}

  // The zone folder `folder` (its path `path`) of zone `zone`.
  void ReadZone(FileSystem& folder, const std::string& path, int zone);

  void Finish();

 private:
  // The entry `name` of a zone's folder, or of a point's folder (`boss`
  // its net and node) when `boss` is given.
  void ReadEntry(FileSystem& folder, const std::string& path, int zone,
                 std::string_view name, const std::optional<LinkName>& boss);
  // The point's folder `name` of the node `boss`.
  void ReadPoints(FileSystem& folder, const std::string& file, int zone,
                  std::string_view name, const LinkName& boss);
  // The flow file `name` of `folder`, whose path is `folder_path`.
  void ReadFlowFile(FileSystem& folder, const std::string& folder_path,
                    const std::string& name, std::string_view flavour,
                    OutboundLink& link);
  // Looks at the file a flow file's line names; the flow file `flow` lies
  // in `folder`, whose path is `path`.
  OutboundItem LookAt(FileSystem& folder, const std::string& path,
                      std::string_view line, const std::string& flow,
                      std::string_view flavour);
  // Where --messages reads the file `item` names, when it is a bundle or a
  // packet in `folder` (whose path is `path`); empty when it is not.
  std::string ReadablePath(FileSystem& folder, const std::string& path,
                           const OutboundItem& item);
  OutboundLink& LinkOf(const Address& address) {
    OutboundLink& link = links_[KeyOf(address)];
    link.address = address;
    return link;
  }
  void Unreadable(const std::string& file, std::string_view why) {
    view_.unreadable.push_back(file + ": " + std::string(why));
  }

  OutboundView& view_;
  FileSystem& root_;
  std::map<Key, OutboundLink> links_;
  // The outbound's folders read so far, in which a flow file's bundles and
  // packets are read by --messages.
  std::vector<FileId> folders_;
};

void OutboundReader::ReadZone(FileSystem& folder, const std::string& path,
                              int zone) {
  folders_.push_back(folder.DirectoryId());
  for (const std::string& entry : SortedNames(folder)) {
    ReadEntry(folder, path, zone, entry, std::nullopt);
  }
}

void OutboundReader::ReadPoints(FileSystem& folder, const std::string& file,
                                int zone, std::string_view name,
                                const LinkName& boss) {
  // A point's folder: 0000PPPP.EXT, the point in hex.
  std::unique_ptr<FileSystem> points;
  std::vector<std::string> entries;
  try {
    points = folder.OpenFolder(std::string(name));
    entries = SortedNames(*points);
    folders_.push_back(points->DirectoryId());
  } catch (const RunError& error) {
    if (error.err != ENOENT) Unreadable(file, "cannot be listed");
    return;
  }
  for (const std::string& entry : entries) {
    ReadEntry(*points, file, zone, entry, boss);
  }
}

void OutboundReader::ReadEntry(FileSystem& folder, const std::string& path,
                               int zone, std::string_view name,
                               const std::optional<LinkName>& boss) {
  const std::optional<LinkName> link_name = LinkNameOf(name);
  if (!link_name) return;
  const std::string file = path + "/" + std::string(name);
  if (!boss && EqualsIgnoringCase(link_name->ending, "pnt")) {
    ReadPoints(folder, file, zone, name, *link_name);
    return;
  }
  const Ending* ending = EndingOf(link_name->ending);
  if (!ending) return;
  const Address address =
      boss ? Address{zone, boss->high, boss->low, link_name->low}
           : Address{zone, link_name->high, link_name->low, 0};
  std::optional<FileFacts> facts;
  try {
    facts = folder.FactsOf(std::string(name));
  } catch (const RunError&) {
    Unreadable(file, "cannot be looked at");
    return;
  }
  if (!facts) {
    Unreadable(file, "vanished while the outbound was read");
    return;
  }
  OutboundLink& link = LinkOf(address);
  switch (ending->what) {
    case Ending::What::kBusy:
      link.busy = true;
      return;
    case Ending::What::kHold:
      link.held = true;
      return;
    case Ending::What::kPacket:
    case Ending::What::kRequest: {
      OutboundItem item;
      item.kind = ending->what == Ending::What::kPacket
                      ? OutboundItem::Kind::kNetmail
                      : OutboundItem::Kind::kRequest;
      item.file = file;
      item.flavour = ending->flavour;
      item.bytes = facts->size;
      item.modified = facts->modified;
      link.items.push_back(item);
      return;
    }
    case Ending::What::kFlow:
      ReadFlowFile(folder, path, std::string(name), ending->flavour, link);
      return;
  }
}

void OutboundReader::ReadFlowFile(FileSystem& folder,
                                  const std::string& folder_path,
                                  const std::string& name,
                                  std::string_view flavour,
                                  OutboundLink& link) {
  const std::string path = folder_path + "/" + name;
  std::string bytes;
  try {
    std::unique_ptr<File> file = folder.Open(name, OpenMode::kRead);
    if (file->Length() > kMostFlowFile) {
      Unreadable(path, "is larger than a flow file can be (1 MB)");
      return;
    }
    bytes.resize(static_cast<size_t>(file->Length()));
    bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
    file->Close();
  } catch (const RunError& error) {
    Unreadable(path, error.err == ENOENT
                         ? "vanished while the outbound was read"
                         : "cannot be read");
    return;
  }
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\r' && c != '\n' && c != '\t') {
      Unreadable(path, "holds binary bytes, no flow file's lines");
      return;
    }
  }
  std::vector<OutboundItem> items;
  size_t at = 0;
  while (at < bytes.size()) {
    std::string_view line = NextLine(bytes, at);
    while (!line.empty() && (line.back() == '\r' || IsBlank(line.back()))) {
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    if (line.size() > kLongestFlowLine) {
      Unreadable(path, "has a line longer than a path can be (4 KB)");
      return;
    }
    items.push_back(LookAt(folder, folder_path, line, path, flavour));
  }
  for (OutboundItem& item : items) link.items.push_back(std::move(item));
}

OutboundItem OutboundReader::LookAt(FileSystem& folder, const std::string& path,
                                    std::string_view line,
                                    const std::string& flow,
                                    std::string_view flavour) {
  OutboundItem item;
  item.kind = OutboundItem::Kind::kFile;
  item.flow = flow;
  item.flavour = flavour;
  if (line[0] == '^' || line[0] == '#' || line[0] == '~') {
    item.prefix = line[0];
    line.remove_prefix(1);
  }
  item.file = std::string(line);
  if (item.prefix == '~') {
    item.state = "already sent";
    return item;
  }
  std::optional<FileFacts> facts;
  try {
    // A relative path is the outbound's own.
    facts = (item.file.starts_with('/') ? root_ : folder).FactsOf(item.file);
  } catch (const RunError&) {
    item.state = "cannot be looked at";
    return item;
  }
  if (!facts) {
    item.state = "gone";
  } else if (facts->type == FileFacts::Type::kFolder) {
    item.state = "a folder";
  } else if (facts->type == FileFacts::Type::kOther) {
    item.state = "a device or a FIFO";
  } else {
    item.bytes = facts->size;
    item.modified = facts->modified;
    if (facts->size == 0) {
      item.state = "empty";
    } else {
      item.readable = ReadablePath(folder, path, item);
    }
  }
  return item;
}

std::string OutboundReader::ReadablePath(FileSystem& folder,
                                         const std::string& path,
                                         const OutboundItem& item) {
  const size_t slash = item.file.rfind('/');
  const std::string_view name = std::string_view(item.file).substr(
      slash == std::string::npos ? 0 : slash + 1);
  if (!IsBundleName(name) && !EndsWithIgnoringCase(name, ".pkt")) return "";
  const bool absolute = item.file.starts_with('/');
  std::string readable = absolute ? item.file : path + "/" + item.file;
  if (slash == std::string::npos) return readable;
  // A path names one of the outbound's folders when its folder is one, by
  // whatever path it is reached.
  const std::string parent = slash == 0 ? "/" : item.file.substr(0, slash);
  std::optional<FileId> id;
  try {
    id = (absolute ? root_ : folder).FileIdOf(parent);
  } catch (const RunError&) {
    return "";
  }
  const bool ours =
      id && std::find(folders_.begin(), folders_.end(), *id) != folders_.end();
  return ours ? readable : "";
}

void OutboundReader::Finish() {
  for (auto& [key, link] : links_) {
    for (const OutboundItem& item : link.items) {
      if (!item.state.empty()) continue;
      switch (item.kind) {
        case OutboundItem::Kind::kNetmail:
          ++link.netmail;
          link.netmail_bytes += item.bytes;
          break;
        case OutboundItem::Kind::kFile:
          ++link.files;
          link.file_bytes += item.bytes;
          break;
        case OutboundItem::Kind::kRequest:
          ++link.requests;
          break;
      }
      if (!link.oldest || item.modified < *link.oldest) {
        link.oldest = item.modified;
      }
    }
    view_.links.push_back(std::move(link));
  }
}

}  // namespace

OutboundView ReadOutbound(FileSystem& files, const std::string& dir,
                          int main_zone) {
  OutboundView view;
  OutboundReader reader(view, files);
  std::unique_ptr<FileSystem> main = files.OpenFolder(dir);
  reader.ReadZone(*main, dir, main_zone);
  // The other zones' folders lie beside the main one: DIR.ZZZ.
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const BasePlace place = PlaceOf(path);
  const std::string& base = place.name;
  std::unique_ptr<FileSystem> opened;
  if (place.folder != ".") opened = files.OpenFolder(place.folder);
  FileSystem* const beside = opened ? opened.get() : &files;
  for (const std::string& name : SortedNames(*beside)) {
    if (name.size() != base.size() + 4 || !name.starts_with(base) ||
        name[base.size()] != '.') {
      continue;
    }
    const std::optional<int> zone = HexOf(name.substr(base.size() + 1));
    if (!zone) continue;
    const std::string zone_path = place.folder == "." ? name
                                  : place.folder.back() == '/'
                                      ? place.folder + name
                                      : place.folder + "/" + name;
    try {
      std::unique_ptr<FileSystem> folder = beside->OpenFolder(name);
      reader.ReadZone(*folder, zone_path, *zone);
    } catch (const RunError& error) {
      if (error.err != ENOTDIR) {
        view.unreadable.push_back(zone_path + ": cannot be listed");
      }
    }
  }
  reader.Finish();
  return view;
}

std::optional<int64_t> ParseDuration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t total = 0;
  size_t at = 0;
  while (at < text.size()) {
    int64_t number = 0;
    const size_t start = at;
    while (at < text.size() && IsAsciiDigit(text[at])) {
      number = number * 10 + (text[at] - '0');
      if (number > 1'000'000'000) return std::nullopt;
      ++at;
    }
    if (at == start || at == text.size()) return std::nullopt;
    int64_t unit;
    switch (AsciiLower(text[at++])) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = 86400;
        break;
      case 'w':
        unit = 7 * 86400;
        break;
      default:
        return std::nullopt;
    }
    total += number * unit;
  }
  return total;
}

std::string AgeText(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  struct Unit {
    int64_t seconds;
    char name;
  };
  constexpr Unit kUnits[] = {{86400, 'd'}, {3600, 'h'}, {60, 'm'}, {1, 's'}};
  size_t first = 0;
  while (first + 1 < std::size(kUnits) && seconds < kUnits[first].seconds) {
    ++first;
  }
  const int64_t n = seconds / kUnits[first].seconds;
  std::string out = std::to_string(n) + kUnits[first].name;
  if (first + 1 < std::size(kUnits)) {
    const Unit& next = kUnits[first + 1];
    const int64_t m = (seconds - n * kUnits[first].seconds) / next.seconds;
    if (m > 0) out += " " + std::to_string(m) + next.name;
  }
  return out;
}

}  // namespace msgscan
