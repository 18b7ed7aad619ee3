/*
 * Binds libarchive at run time through dlopen and dlsym, giving callers either a table with every
 * function filled in or null.
 */
#include "platform/archive_lib.h"

#include <dlfcn.h>

namespace msgscan {

namespace {

// The library by its soname, which has been libarchive's for its whole
// 3.x series.
constexpr char kArchiveLibrary[] = "libarchive.so.13";

// `Function` is deduced from the field, so the cast takes the type libarchive's header declares.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

ArchiveLib* Load() {
  // RTLD_NOW makes an unresolved symbol fail here, not in a later call; RTLD_LOCAL keeps the
  // library's symbols out of global lookup.
  void* library = ::dlopen(kArchiveLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static ArchiveLib lib;
  // The first missing name ends the chain with later fields still null, so a partly filled table
  // is withheld.
  const bool found =
      Find(library, "archive_read_new", lib.read_new) &&
      Find(library, "archive_read_support_format_all",
           lib.support_format_all) &&
      Find(library, "archive_read_support_filter_all",
           lib.support_filter_all) &&
      Find(library, "archive_read_open", lib.open) &&
      Find(library, "archive_read_next_header", lib.next_header) &&
      Find(library, "archive_read_data", lib.data) &&
      Find(library, "archive_read_free", lib.free) &&
      Find(library, "archive_error_string", lib.error_string) &&
      Find(library, "archive_set_error", lib.set_error) &&
      Find(library, "archive_entry_pathname", lib.entry_pathname);
  return found ? &lib : nullptr;
}

}  // namespace

const ArchiveLib* LoadArchiveLib() {
  // Initialised once, even with threads racing; a null result is kept too, so a failed load is not
  // retried.
  static const ArchiveLib* const lib = Load();
  return lib;
}

}  // namespace msgscan
