/*
 * Appends to one open file and keeps count of what stays there, so that a caller can note
 * appended() before a copy and hand it to CutBack when the copy fails.
 */
#include "shell/append_file.h"

#include "text/run_error.h"

namespace msgscan::shell {

namespace {

constexpr char kOntoItself[] = "File cannot be copied onto itself";

}  // namespace

void FileAppender::Open(const std::string& name, bool empty_it) {
  Close();
  std::unique_ptr<File> file = files_.Open(name, OpenMode::kAppendCreate);
  start_ = file->Length();
  if (empty_it) {
    file->Truncate(0);
    start_ = 0;
  }
  cut_ = 0;
  destination_ = std::move(file);
  name_ = name;
}

void FileAppender::Close() {
  // Let go before closing, so that a Close that throws still leaves no destination open.
  std::unique_ptr<File> file = std::move(destination_);
  name_.clear();
  if (file) file->Close();
}

int64_t FileAppender::appended() const {
  return destination_ ? destination_->Appended() - cut_ : 0;
}

void FileAppender::CheckNotItself(const FileId& id,
                                  std::string_view source) const {
  if (id == destination_->Id()) {
    throw FileError(kPathFileAccessError, std::string(source), kOntoItself);
  }
}

void FileAppender::AppendAll(std::span<const std::string_view> pieces) {
  destination_->AppendAll(pieces);
}

void FileAppender::CutBack(int64_t appended) {
  const int64_t now = this->appended();
  if (appended >= now) return;
  destination_->Truncate(start_ + appended);
  // Appended() still counts the bytes cut off: with start_ 100 and 50 appended, CutBack(20)
  // truncates to 120 and adds 30 here, so appended() gives 20.
  cut_ += now - appended;
}

void CreateEmpty(FileSystem& files, const std::string& name) {
  std::unique_ptr<File> file = files.Open(name, OpenMode::kAppendCreate);
  file->Truncate(0);
  file->Close();
}

}  // namespace msgscan::shell
