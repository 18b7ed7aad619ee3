#ifndef MSGSCAN_PLATFORM_ARCHIVE_LIB_H_
#define MSGSCAN_PLATFORM_ARCHIVE_LIB_H_

#include <archive.h>
#include <archive_entry.h>

namespace msgscan {

// The functions of libarchive that reading a bundle takes.
struct ArchiveLib {
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_support_format_all) support_format_all;
  decltype(&archive_read_support_filter_all) support_filter_all;
  decltype(&archive_read_open) open;
  decltype(&archive_read_next_header) next_header;
  decltype(&archive_read_data) data;
  decltype(&archive_read_free) free;
  decltype(&archive_error_string) error_string;
  decltype(&archive_set_error) set_error;
  decltype(&archive_entry_pathname) entry_pathname;
};

// libarchive, loaded when a bundle is first read, so that a run that reads
// none pays nothing for it (it brings compression libraries, libxml2 and
// ICU with it); null when it cannot be loaded.
const ArchiveLib* LoadArchiveLib();

}  // namespace msgscan

#endif  // MSGSCAN_PLATFORM_ARCHIVE_LIB_H_
