#include "shell/append_file.h"

#include <algorithm>

#include "text/run_error.h"

namespace msgscan::shell {

namespace {

constexpr char kOntoItself[] = "File cannot be copied onto itself";

}  // namespace

void FileAppender::Open(const std::string& name, bool empty_it) {
  Close();
  std::unique_ptr<File> file = files_.Open(name, OpenMode::kAppendCreate);
  if (empty_it) file->Truncate(0);
  destination_ = std::move(file);
  name_ = name;
}

void FileAppender::Close() {
  std::unique_ptr<File> file = std::move(destination_);
  name_.clear();
  if (file) file->Close();
}

int64_t FileAppender::appended() const {
  return destination_ ? destination_->Appended() : 0;
}

void FileAppender::Append(const std::string& source) {
  std::unique_ptr<File> from = files_.Open(source, OpenMode::kRead);
  Append(*from, source);
}

void FileAppender::CheckNotItself(const FileId& id,
                                  std::string_view source) const {
  if (id == destination_->Id()) {
    throw FileError(kPathFileAccessError, std::string(source), kOntoItself);
  }
}

void FileAppender::Append(File& from, const std::string& source) {
  CheckNotItself(from.Id(), source);
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  int64_t offset = 0;
  const int64_t length = from.Length();
  while (offset < length) {
    size_t want =
        static_cast<size_t>(std::min<int64_t>(length - offset, kCopyBlock));
    size_t got = from.ReadAt(offset, block_.get(), want);
    if (got == 0) break;  // the file shrank
    destination_->Append(block_.get(), got);
    offset += static_cast<int64_t>(got);
  }
  from.Close();
}

void FileAppender::AppendAll(std::span<const std::string_view> pieces) {
  destination_->AppendAll(pieces);
}

void CreateEmpty(FileSystem& files, const std::string& name) {
  std::unique_ptr<File> file = files.Open(name, OpenMode::kAppendCreate);
  file->Truncate(0);
  file->Close();
}

}  // namespace msgscan::shell
