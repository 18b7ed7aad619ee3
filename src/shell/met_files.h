#ifndef MSGSCAN_SHELL_MET_FILES_H_
#define MSGSCAN_SHELL_MET_FILES_H_

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/files.h"
#include "shell/name_list.h"

namespace msgscan::shell {

// The files of a listing met so far, by their identity. A tosser that
// renumbers its messages renames the higher ones down while the folder is
// read: a file read under its old name may be met again under its new one.
class MetFiles {
 public:
  MetFiles(FileSystem& files, const NameList& names)
      : files_(files), names_(names) {}

  // Whether the file `id`, read as the listing's `i`th, was met before
  // under another name and renamed meanwhile: the same message, which is
  // left out. Two names that both still lead to it are two links, each a
  // file of the folder.
  bool MetBefore(const FileId& id, size_t i);

 private:
  struct FileIdHash {
    size_t operator()(const FileId& id) const {
      return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^
                                   id.device);
    }
  };

  FileSystem& files_;
  const NameList& names_;
  // The first name each file was met under.
  std::unordered_map<FileId, uint32_t, FileIdHash> met_;
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_MET_FILES_H_
