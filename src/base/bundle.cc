// libarchive reads the bundle through callbacks that take their bytes from
// the program's own file, so that the bundle is read as every file is, and
// an entry is inflated into one block at a time that the packet counter
// reads; an entry past the bound, or one that claims more than the bundle
// holds, ends with a reason.
#include "base/bundle.h"

#include <array>
#include <memory>

#include "platform/archive_lib.h"
#include "text/run_error.h"

namespace msgscan {

namespace {

constexpr size_t kBlock = 64 * 1024;

struct Source {
  File* file;
  const ArchiveLib* lib;
};

la_ssize_t ReadBlock(struct archive* a, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  try {
    const std::string_view bytes = source->file->Read(kBlock);
    *buffer = bytes.data();
    return static_cast<la_ssize_t>(bytes.size());
  } catch (const RunError&) {
    source->lib->set_error(a, EIO, "the bundle cannot be read");
    return -1;
  }
}

std::string ErrorOf(const ArchiveLib& lib, struct archive* a) {
  const char* error = lib.error_string(a);
  return error ? error : "it cannot be read";
}

// Inflates the entry that `a` stands at into `entry`.
void ReadEntry(const ArchiveLib& lib, struct archive* a, BundleEntry& entry,
               const EachBundleMessage& each) {
  PacketCounter counter(
      each ? PacketCounter::Each(
                 [&](Message& m, const KludgeReader& k, const PacketFacts& p) {
                   each(entry.name, m, k, p);
                 })
           : PacketCounter::Each());
  std::array<char, kBlock> block;
  while (true) {
    const la_ssize_t n = lib.data(a, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      entry.why = "cannot be inflated: " + ErrorOf(lib, a);
      break;
    }
    entry.bytes += n;
    if (entry.bytes > kMostInflated) {
      entry.why = "inflates to more than 64 MB: the rest is not read";
      break;
    }
    counter.Take(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  entry.packet = counter.End();
}

}  // namespace

BundleFacts ReadBundle(FileSystem& folder, const std::string& name,
                       const EachBundleMessage& each) {
  BundleFacts facts;
  const ArchiveLib* const lib = LoadArchiveLib();
  if (!lib) {
    facts.why = "cannot be read here: libarchive cannot be loaded";
    return facts;
  }
  std::unique_ptr<File> file = folder.Open(name, OpenMode::kRead);
  Source source{file.get(), lib};
  const auto free = [lib](struct archive* a) { lib->free(a); };
  std::unique_ptr<struct archive, decltype(free)> a(lib->read_new(), free);
  if (!a) throw std::bad_alloc();
  lib->support_format_all(a.get());
  lib->support_filter_all(a.get());
  if (lib->open(a.get(), &source, nullptr, ReadBlock, nullptr) != ARCHIVE_OK) {
    facts.why =
        "is no archive that can be read here (" + ErrorOf(*lib, a.get()) + ")";
    return facts;
  }
  struct archive_entry* header = nullptr;
  while (true) {
    const int r = lib->next_header(a.get(), &header);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      facts.why = facts.entries.empty()
                      ? "is no archive that can be read here (" +
                            ErrorOf(*lib, a.get()) + ")"
                      : "cannot be read past its entry " +
                            std::to_string(facts.entries.size()) + ": " +
                            ErrorOf(*lib, a.get());
      break;
    }
    BundleEntry entry;
    const char* path = lib->entry_pathname(header);
    entry.name = path ? path : "";
    ReadEntry(*lib, a.get(), entry, each);
    const bool stop = !entry.why.empty();
    facts.entries.push_back(std::move(entry));
    // An entry that failed leaves the archive where nothing can be trusted.
    if (stop) break;
  }
  return facts;
}

}  // namespace msgscan
