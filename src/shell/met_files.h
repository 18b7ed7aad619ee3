#ifndef MSGSCAN_SHELL_MET_FILES_H_
#define MSGSCAN_SHELL_MET_FILES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "shell/name_list.h"

namespace msgscan::shell {

// The files of a listing met so far, by their identity. A tosser that
// renumbers its messages renames the higher ones down while the folder is
// read: a file read under its old name may be met again under its new one.
//
// Each file costs a slot of 12 bytes (a hash of its identity and where it
// was met), with at most seven slots in ten full: 17 bytes a file, where a
// hash map's node would cost about 60.
class MetFiles {
 public:
  MetFiles(FileSystem& files, const NameList& names);

  // Whether the file `id`, read as the listing's `i`th, was met before
  // under another name and renamed meanwhile: the same message, which is
  // left out. Two names that both still lead to it are two links, each a
  // file of the folder. (Two files whose identities hash alike, fewer than
  // one listing in 10^7 at a million files, are taken as met: the later is
  // left out, and, the run not being whole, met by the next.)
  bool MetBefore(const FileId& id, size_t i);

 private:
  static uint64_t Key(const FileId& id);

  FileSystem& files_;
  const NameList& names_;
  std::vector<uint64_t> keys_;   // 0: an empty slot
  std::vector<uint32_t> first_;  // the listing's index it was first met at
};

}  // namespace msgscan::shell

#endif  // MSGSCAN_SHELL_MET_FILES_H_
