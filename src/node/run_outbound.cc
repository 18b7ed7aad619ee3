/*
 * Lists the mail lying in a node's outbound and inbound directories, as a table or as JSON lines,
 * and on request the messages inside the packets and bundles found there. A run first settles
 * which directories to read from the request and the config, then gathers the listing of each into
 * one shared view: its text, its complaints, and the files whose messages may be shown. The text
 * is written first, the messages after it, and the complaints last, to standard error, where they
 * also decide the exit status. The text builders take the time as an argument and touch no files
 * or console, so one clock reading serves every age in a run.
 */
#include "node/run_outbound.h"

#include <cinttypes>
#include <cstdio>

#include "node/packet_messages.h"
#include "node/run_node.h"
#include "platform/errno_map.h"
#include "scan/run_scan.h"
#include "screen/json_lines.h"
#include "source/addresses.h"
#include "text/ascii.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// The zone of the main outbound when no config names one: crashlistout's.
constexpr int kDefaultZone = 2;

// Each unit starts at its own power of 1024: 1023 gives "1023 B", 1024 "1.0 KB", 1536 "1.5 KB".
// The unit is chosen before rounding, so 1048575 bytes still reads "1024.0 KB".
std::string SizeText(int64_t bytes) {
  char out[32];
  if (bytes < 1024) {
    std::snprintf(out, sizeof out, "%" PRId64 " B", bytes);
  } else if (bytes < 1024 * 1024) {
    std::snprintf(out, sizeof out, "%.1f KB", bytes / 1024.0);
  } else if (bytes < int64_t{1024} * 1024 * 1024) {
    std::snprintf(out, sizeof out, "%.1f MB", bytes / (1024.0 * 1024));
  } else {
    std::snprintf(out, sizeof out, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
  }
  return out;
}

std::string LocalIso(int64_t seconds) {
  return IsoTime(RoundedLocalTime(WallTime{.seconds = seconds}), std::nullopt);
}

// The limit is strict: with `older` at 3600, a link that has waited 3600 s is dropped and one at
// 3601 s is kept. A link with no oldest time passes when there is no limit and fails any limit.
// The listing and the choice of messages to show both ask this, so they agree.
bool Kept(const OutboundLink& link, const OutboundRequest& request,
          int64_t now) {
  if (!request.older) return true;
  return link.oldest && now - *link.oldest > *request.older;
}

std::string_view KindName(OutboundItem::Kind kind) {
  switch (kind) {
    case OutboundItem::Kind::kFile:
      return "file";
    case OutboundItem::Kind::kRequest:
      return "request";
    // Netmail leaves the switch for the return below it, so the function has a value to return on
    // every path while the switch still names each kind it handles.
    case OutboundItem::Kind::kNetmail:
      break;
  }
  return "netmail";
}

std::string JsonOf(const OutboundLink& link, int64_t now) {
  std::string line = "{\"link\":";
  AppendJsonString(line, AddressText(link.address));
  line += ",\"netmail\":{\"packets\":" + std::to_string(link.netmail) +
          ",\"bytes\":" + std::to_string(link.netmail_bytes) +
          "},\"files\":{\"count\":" + std::to_string(link.files) +
          ",\"bytes\":" + std::to_string(link.file_bytes) +
          "},\"requests\":" + std::to_string(link.requests) + ",\"oldest\":";
  // `oldest` and `waited_seconds` are null together, so a reader of the JSON finds both keys on
  // every line.
  if (link.oldest) {
    AppendJsonString(line, LocalIso(*link.oldest));
    line += ",\"waited_seconds\":" + std::to_string(now - *link.oldest);
  } else {
    line += "null,\"waited_seconds\":null";
  }
  line += std::string(",\"busy\":") + (link.busy ? "true" : "false") +
          ",\"held\":" + (link.held ? "true" : "false") + ",\"items\":[";
  bool first = true;
  // Items that no longer wait are written too, with their `state`; the byte and file counts above
  // come from the link, not from this loop.
  for (const OutboundItem& item : link.items) {
    if (!first) line += ',';
    first = false;
    line += "{\"kind\":";
    AppendJsonString(line, KindName(item.kind));
    line += ",\"file\":";
    AppendJsonText(line, item.file);
    line += ",\"flavour\":";
    AppendJsonTextOrNull(line, item.flavour);
    line += ",\"flow\":";
    AppendJsonTextOrNull(line, item.flow);
    line += ",\"prefix\":";
    // A zero prefix becomes an empty text, not a one-character string holding a NUL.
    AppendJsonTextOrNull(line, item.prefix ? std::string(1, item.prefix) : "");
    line += ",\"bytes\":" + std::to_string(item.bytes) + ",\"state\":";
    AppendJsonTextOrNull(line, item.state);
    line += '}';
  }
  return line + "]}\n";
}

// The widths 22, 14, 14 and 6 are those of the heading line in OutboundText; change them together.
// A size is shown after a count that is not zero, so an empty column reads just "0".
std::string RowOf(const OutboundLink& link, int64_t now) {
  std::string row = PaddedTo(AddressText(link.address), 22);
  row += PaddedTo(std::to_string(link.netmail) + " " +
                      (link.netmail ? SizeText(link.netmail_bytes) : ""),
                  14);
  row += PaddedTo(std::to_string(link.files) + " " +
                      (link.files ? SizeText(link.file_bytes) : ""),
                  14);
  row += PaddedTo(std::to_string(link.requests), 6);
  row += PaddedTo(link.oldest ? AgeText(now - *link.oldest) : "-", 9);
  // The space parts "busy" from "held"; when nothing follows, the loop below strips it along with
  // the padding of the last column.
  if (link.busy) row += "busy ";
  if (link.held) row += "held";
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row + "\n";
}

// The notes of a link: what its flow files name that does not wait.
std::string NotesOf(const OutboundLink& link) {
  std::string notes;
  for (const OutboundItem& item : link.items) {
    // An empty state means the item still waits, so there is nothing to note, and an item already
    // sent is no surprise to the sysop.
    if (item.state.empty() || item.state == "already sent") continue;
    notes += "  " + AddressText(link.address) + ": " + Printable(item.file);
    // The second comma closes the aside, giving a line such as "ADDRESS: a.zip, in b.flo, is gone
    // (sent, or removed)".
    if (!item.flow.empty()) notes += ", in " + Printable(item.flow) + ",";
    notes += " is " + std::string(item.state);
    if (item.state == "gone" || item.state == "empty") {
      notes += " (sent, or removed)";
    }
    notes += "\n";
  }
  return notes;
}

}  // namespace

// With JSON the result is just the lines of the kept links, with no heading or totals, and is
// empty when none is kept. As text, the notes are gathered apart from the rows so that they can
// follow the totals.
std::string OutboundText(const OutboundView& view, const std::string& dir,
                         int main_zone, const OutboundRequest& request,
                         int64_t now) {
  std::string rows, notes, out;
  int links = 0, netmail = 0, files = 0, requests = 0;
  int64_t netmail_bytes = 0, file_bytes = 0;
  std::optional<int64_t> oldest;
  for (const OutboundLink& link : view.links) {
    if (!Kept(link, request, now)) continue;
    ++links;
    if (request.json) {
      out += JsonOf(link, now);
      continue;
    }
    rows += RowOf(link, now);
    notes += NotesOf(link);
    netmail += link.netmail;
    netmail_bytes += link.netmail_bytes;
    files += link.files;
    file_bytes += link.file_bytes;
    requests += link.requests;
    // The smallest time is the longest wait; links without one do not take part.
    if (link.oldest && (!oldest || *link.oldest < *oldest))
      oldest = link.oldest;
  }
  // A quiet run with nothing to list returns an empty text, not even the heading. In text mode
  // `out` is still empty here, so the assignment below loses nothing.
  if (request.json || (request.quiet && links == 0)) return out;
  out = "Outbound " + Printable(dir) + " (main zone " +
        std::to_string(main_zone) + ")\n";
  if (links == 0) {
    // Under an age limit, mail may well be waiting that is too recent to list, so the sentence
    // speaks of the limit and does not say that nothing waits.
    return out + (request.older ? "No link's mail has waited longer than " +
                                      AgeText(*request.older) + ".\n"
                                : "Nothing waits.\n");
  }
  out += "Link                  Netmail       Files         Req.  Oldest\n";
  out += rows;
  out += CountOf(links, "link", "links") + ": " +
         CountOf(netmail, "netmail packet", "netmail packets") + " (" +
         SizeText(netmail_bytes) + "), " + CountOf(files, "file", "files") +
         " (" + SizeText(file_bytes) + "), " +
         CountOf(requests, "request", "requests");
  if (oldest) out += ";\nthe oldest has waited " + AgeText(now - *oldest);
  return out + ".\n" + notes;
}

namespace {

std::string JsonOf(const InboundFile& f, int64_t now) {
  std::string line = "{\"file\":";
  AppendJsonText(line, f.file);
  line += ",\"kind\":";
  AppendJsonString(line,
                   f.kind == InboundFile::Kind::kBundle ? "bundle" : "packet");
  line += std::string(",\"set_aside\":") + (f.set_aside ? "true" : "false") +
          ",\"bytes\":" + std::to_string(f.bytes) + ",\"modified\":";
  AppendJsonString(line, LocalIso(f.modified));
  line += ",\"waited_seconds\":" + std::to_string(now - f.modified);
  // The `entries` key is written for bundles alone; a packet's line goes without it, unlike the
  // other fields, which appear on every line.
  if (f.kind == InboundFile::Kind::kBundle) {
    line += ",\"entries\":[";
    for (size_t i = 0; i < f.entries.size(); ++i) {
      const BundleEntry& e = f.entries[i];
      if (i > 0) line += ',';
      line += "{\"name\":";
      AppendJsonText(line, e.name);
      line += ",\"bytes\":" + std::to_string(e.bytes) +
              ",\"packet\":" + (e.packet.packet ? "true" : "false") +
              ",\"orig\":";
      // The sender's address is taken from the facts when the entry was recognised as a packet;
      // otherwise an empty text stands for it.
      AppendJsonTextOrNull(
          line, e.packet.packet ? AddressText(e.packet.facts.orig) : "");
      line += ",\"messages\":" + std::to_string(e.packet.messages) +
              ",\"damaged\":" + std::to_string(e.packet.damaged) + ",\"why\":";
      // What went wrong with the entry itself comes before what was wrong with the packet in it.
      AppendJsonTextOrNull(line, !e.why.empty() ? e.why : e.packet.why);
      line += '}';
    }
    line += ']';
  }
  line += ",\"type\":";
  AppendJsonTextOrNull(line, f.type);
  line += ",\"orig\":";
  AppendJsonTextOrNull(line, f.orig ? AddressText(*f.orig) : "");
  line += ",\"dest\":";
  AppendJsonTextOrNull(line, f.dest ? AddressText(*f.dest) : "");
  line += ",\"date_iso\":";
  if (f.made) {
    AppendJsonString(line, IsoTime(*f.made, std::nullopt));
  } else {
    line += "null";
  }
  line += ",\"messages\":" + std::to_string(f.messages) +
          ",\"damaged\":" + std::to_string(f.damaged);
  line += ",\"why\":";
  AppendJsonTextOrNull(line, f.why);
  return line + "}\n";
}

std::string RowOf(const InboundFile& f, int64_t now) {
  // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole name is kept; "in/a.pkt"
  // gives "a.pkt".
  std::string name = f.file.substr(f.file.rfind('/') + 1);
  std::string row = PaddedTo(Printable(name), 16);
  row += PaddedTo(f.orig ? AddressText(*f.orig) : "-", 18);
  row += PaddedTo(f.made ? IsoDay(*f.made) : "-", 12);
  row += PaddedTo(std::to_string(f.messages), 6);
  // Age counts from the file's modification time, not from the date in the Made column, so a
  // packet made long ago but written today shows as fresh.
  row += PaddedTo(SizeText(f.bytes), 10) + AgeText(now - f.modified);
  if (f.kind == InboundFile::Kind::kBundle) {
    row += "  a bundle of " +
           CountOf(static_cast<int64_t>(f.entries.size()), "entry", "entries");
  }
  if (f.set_aside) row += "  set aside";
  return row + "\n";
}

// A file's modification time is not optional, so unlike a link, each file can be measured against
// the limit.
bool Kept(const InboundFile& f, const OutboundRequest& request, int64_t now) {
  return !request.older || now - f.modified > *request.older;
}

}  // namespace

std::string InboundText(const std::vector<InboundFile>& found,
                        const std::string& dir, const OutboundRequest& request,
                        int64_t now) {
  std::string rows, notes, out;
  int files = 0, packets = 0, messages = 0, bundles = 0;
  std::optional<int64_t> oldest;
  for (const InboundFile& f : found) {
    if (!Kept(f, request, now)) continue;
    ++files;
    if (request.json) {
      out += JsonOf(f, now);
      continue;
    }
    rows += RowOf(f, now);
    // A foreign file's reason goes under the table as a note. Other reasons are left to
    // AddInbound, which sends them to standard error and so to the exit status.
    if (f.foreign) {
      notes += "  " + Printable(f.file) + ": " + Printable(f.why) + "\n";
    }
    if (f.kind == InboundFile::Kind::kBundle) {
      ++bundles;
    } else {
      ++packets;
      // Messages are summed for packets alone, as the total prints them in brackets after the
      // packet count; a bundle's own count shows in its row.
      messages += f.messages;
    }
    if (!oldest || f.modified < *oldest) oldest = f.modified;
  }
  if (request.json || (request.quiet && files == 0)) return out;
  out = "Inbound " + Printable(dir) + "\n";
  if (files == 0) {
    return out + (request.older ? "Nothing has lain untossed longer than " +
                                      AgeText(*request.older) + ".\n"
                                : "Nothing lies untossed.\n");
  }
  out += "File            From              Made        Msgs  Bytes     Age\n";
  out += rows;
  out += CountOf(packets, "packet", "packets") + " (" +
         CountOf(messages, "message", "messages") + "), " +
         CountOf(bundles, "bundle", "bundles");
  if (oldest) out += "; the oldest has lain " + AgeText(now - *oldest);
  return out + ".\n" + notes;
}

namespace {

// What the config says, where there is one: the main zone, the outbound
// and the inbounds.
struct InFlightPlaces {
  // Stays in force when there is no config, or its address does not parse or names no zone.
  int main_zone = kDefaultZone;
  std::string outbound;
  std::vector<std::string> inbounds;
};

// A directory given in the request wins over the config, but the config is read even when all are
// given, because the main zone comes from it.
InFlightPlaces PlacesOf(Platform& platform, const OutboundRequest& request) {
  InFlightPlaces places;
  std::optional<NodeAreaList> node;
  // True when each direction asked for has its own directory. With --outbound=DIR and a bare
  // --inbound it is false, so a config that cannot be read is then an error.
  const bool named = (!request.outbound || request.dir) &&
                     (!request.inbound || request.inbound_dir);
  try {
    // No patterns are given because the areas are not used here. The call still writes the
    // config's warnings and mistakes to standard error.
    node = NodeAreas(platform, request.config, {});
  } catch (const RunError&) {
    // Without a config, what is named is read, the main zone as zone 2.
    if (!named) throw;
  }
  if (node) {
    if (std::optional<Address> a = ParseAddress(node->address)) {
      if (a->zone) places.main_zone = *a->zone;
    }
    places.outbound = node->outbound;
    places.inbounds = node->inbounds;
  }
  if (request.dir) places.outbound = *request.dir;
  // Replaces the config's whole list, so a named inbound is the one that is read.
  if (request.inbound_dir) places.inbounds = {*request.inbound_dir};
  return places;
}

// What a run of --outbound and --inbound shows and says.
struct InFlightView {
  std::string text;
  // Complaints for standard error, printed at the end of the run; they may also set its status.
  std::vector<std::string> unreadable;
  // The packets and the bundles whose messages --messages shows: the
  // folder, the file, whether it is a bundle, and whether the listing read
  // it (and said what was wrong with it).
  struct Shown {
    std::string folder, file;
    bool bundle = false;
    bool listed = false;
  };
  std::vector<Shown> packets;
};

void AddOutbound(Platform& platform, const InFlightPlaces& places,
                 const OutboundRequest& request, int64_t now,
                 InFlightView& shown) {
  const OutboundView view =
      ReadOutbound(platform.files, places.outbound, places.main_zone);
  shown.text +=
      OutboundText(view, places.outbound, places.main_zone, request, now);
  // This assigns where AddInbound appends, so the outbound must be added before any inbound, or
  // their complaints would be lost.
  shown.unreadable = view.unreadable;
  for (const OutboundLink& link : view.links) {
    if (!Kept(link, request, now)) continue;
    for (const OutboundItem& item : link.items) {
      // An item with a state does not wait, so there are no messages of it to show.
      if (!item.state.empty()) continue;
      if (item.kind == OutboundItem::Kind::kNetmail) {
        shown.packets.push_back({places.outbound, item.file, false, false});
      } else if (!item.readable.empty()) {
        // Any readable file not ending in .pkt, in either case of letters, is handed on as a
        // bundle. It is marked as not listed, since the listing has not reported on its contents.
        const bool bundle = !EndsWithIgnoringCase(item.readable, ".pkt");
        shown.packets.push_back(
            {places.outbound, item.readable, bundle, false});
      }
    }
  }
}

void AddInbound(Platform& platform, const std::string& dir,
                const OutboundRequest& request, int64_t now,
                InFlightView& shown) {
  const std::vector<InboundFile> found = ReadInbound(platform.files, dir);
  const std::string part = InboundText(found, dir, request, now);
  // A blank line parts two listings when both have text. JSON output gets none, as each line there
  // must be an object, and a quiet, empty part leaves no stray gap.
  if (!shown.text.empty() && !part.empty() && !request.json) {
    shown.text += "\n";
  }
  shown.text += part;
  for (const InboundFile& f : found) {
    // Said even for a file the age limit keeps out of the table, so a damaged file is not hidden
    // by --older. A foreign one is already explained in the text.
    if (!f.why.empty() && !f.foreign) {
      shown.unreadable.push_back(f.file + ": " + f.why);
    }
    // A file whose sender is not known is not opened for its messages. The `true` marks it as
    // listed, so ShowMessages does not report the same trouble twice.
    if (f.orig && Kept(f, request, now)) {
      shown.packets.push_back(
          {dir, f.file, f.kind == InboundFile::Kind::kBundle, true});
    }
  }
}

// Under the listing: the messages of each packet and bundle, for
// --messages; what was wrong with one the listing did not read is said.
void ShowMessages(Platform& platform, const OutboundRequest& request,
                  InFlightView& shown) {
  if (!request.messages || shown.packets.empty()) return;
  Screen screen(platform.console, platform.environment.Utf8Locale(),
                platform.charsets, RunCharset(platform).name);
  std::optional<JsonLines> json;
  if (request.json) json.emplace(platform.console, platform.charsets);
  for (const InFlightView::Shown& file : shown.packets) {
    if (!request.json) screen.EndLine();
    // Both functions take the same arguments, so the choice is made on the function itself; a null
    // `json` asks for the text form.
    const std::string why =
        (file.bundle ? ShowBundleMessages : ShowPacketMessages)(
            platform, screen, json ? &*json : nullptr, file.folder, file.file);
    if (!why.empty() && !file.listed) {
      shown.unreadable.push_back(file.file + ": " + why);
    }
  }
  screen.Flush();
}

}  // namespace

int RunOutbound(Platform& platform, const OutboundRequest& request) {
  Console& console = platform.console;
  try {
    const InFlightPlaces places = PlacesOf(platform, request);
    // Reached when the config was read but names no such directory and the request gave none: a
    // usage error, raised before anything is read or shown.
    if (request.outbound && places.outbound.empty()) {
      console.WriteError(
          "msgscan: the config names no Outbound; name it: --outbound=DIR\n");
      return kUsageStatus;
    }
    if (request.inbound && places.inbounds.empty()) {
      console.WriteError(
          "msgscan: the config names no Inbound; name it: --inbound=DIR\n");
      return kUsageStatus;
    }
    // Read once, so the ages in all the listings and the age limit are measured from the same
    // moment.
    const int64_t now = platform.clock.Now().seconds;
    InFlightView shown;
    if (request.outbound) AddOutbound(platform, places, request, now, shown);
    if (request.inbound) {
      // Each inbound gets its own heading and totals; they are not summed over the directories.
      for (const std::string& dir : places.inbounds) {
        AddInbound(platform, dir, request, now, shown);
      }
    }
    console.Write(shown.text.data(), shown.text.size());
    ShowMessages(platform, request, shown);
    console.Flush();
    int status = 0;
    for (const std::string& why : shown.unreadable) {
      console.WriteError("msgscan: " + Printable(why) + "\n");
      // A file that vanished during the run is reported but leaves the status alone, since a
      // tosser or mailer may take files at any time. Any other complaint makes the status that of
      // a damaged file.
      if (why.find("vanished") == std::string::npos) status = kDamagedFile;
    }
    // Checked after the flush, when a failed write such as a full disk has had its chance to show.
    // The throw lands in the handler below, so its code replaces a status set by the complaints.
    if (const int error = console.TakeOutputError()) {
      throw ErrnoError(error, "standard output");
    }
    return status;
  } catch (const RunError& error) {
    console.WriteError(ReasonLine(error));
    return error.code;
  }
}

}  // namespace msgscan
