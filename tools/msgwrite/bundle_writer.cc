/*
 * Builds a zip in memory: libarchive hands its output to a callback, which appends it to the
 * string that WriteZip returns.
 */
#include "msgwrite/bundle_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace msgwrite {

namespace {

la_ssize_t Append(struct archive*, void* data, const void* bytes, size_t n) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), n);
  return static_cast<la_ssize_t>(n);
}

}  // namespace

std::string WriteZip(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // Keeps libarchive from padding the last block with zeros to its full size, so the string ends
  // where the zip does.
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &out, nullptr, Append, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error("cannot write a zip");
  }
  for (const auto& [name, bytes] : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    // Set before the header is written, since libarchive cuts the entry's data to this size.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory through Append, so `out` is complete only after it.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

}  // namespace msgwrite
