// libarchive reads the bundle through callbacks that take their bytes from
// the program's own file, so that the bundle is read as every file is, and
// an entry is inflated into one block at a time that the packet counter
// reads; an entry past the bound, or one that claims more than the bundle
// holds, ends with a reason.
#include "base/bundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <memory>

#include "text/run_error.h"

namespace msgscan {

namespace {

constexpr size_t kBlock = 64 * 1024;

struct Source {
  File* file;
};

la_ssize_t ReadBlock(struct archive* a, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  try {
    const std::string_view bytes = source->file->Read(kBlock);
    *buffer = bytes.data();
    return static_cast<la_ssize_t>(bytes.size());
  } catch (const RunError&) {
    archive_set_error(a, EIO, "the bundle cannot be read");
    return -1;
  }
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

std::string ErrorOf(struct archive* a) {
  const char* error = archive_error_string(a);
  return error ? error : "it cannot be read";
}

// Inflates the entry that `a` stands at into `entry`.
void ReadEntry(struct archive* a, BundleEntry& entry) {
  PacketCounter counter;
  std::array<char, kBlock> block;
  while (true) {
    const la_ssize_t n = archive_read_data(a, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      entry.why = "cannot be inflated: " + ErrorOf(a);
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

BundleFacts ReadBundle(FileSystem& folder, const std::string& name) {
  BundleFacts facts;
  std::unique_ptr<File> file = folder.Open(name, OpenMode::kRead);
  Source source{file.get()};
  std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
  if (!a) throw std::bad_alloc();
  archive_read_support_format_all(a.get());
  archive_read_support_filter_all(a.get());
  if (archive_read_open(a.get(), &source, nullptr, ReadBlock, nullptr) !=
      ARCHIVE_OK) {
    facts.why =
        "is no archive that can be read here (" + ErrorOf(a.get()) + ")";
    return facts;
  }
  struct archive_entry* header = nullptr;
  while (true) {
    const int r = archive_read_next_header(a.get(), &header);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      facts.why =
          facts.entries.empty()
              ? "is no archive that can be read here (" + ErrorOf(a.get()) + ")"
              : "cannot be read past its entry " +
                    std::to_string(facts.entries.size()) + ": " +
                    ErrorOf(a.get());
      break;
    }
    BundleEntry entry;
    const char* path = archive_entry_pathname(header);
    entry.name = path ? path : "";
    ReadEntry(a.get(), entry);
    const bool stop = !entry.why.empty();
    facts.entries.push_back(std::move(entry));
    // An entry that failed leaves the archive where nothing can be trusted.
    if (stop) break;
  }
  return facts;
}

}  // namespace msgscan
