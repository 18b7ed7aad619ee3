#include "gather/folder_source.h"

#include <algorithm>
#include <cerrno>

#include "shell/copy_list.h"
#include "shell/listing.h"
#include "source/high_water.h"
#include "source/stored_header.h"
#include "text/layout.h"

namespace msgscan {

namespace {

// A large file's text is read in pieces of this size.
constexpr size_t kTextPiece = 64 * 1024;

std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

FolderSource::FolderSource(FileSystem& files, ThreadStarter* threads,
                           int readers)
    : files_(files),
      names_(shell::ListMatches(*files.OpenDirectory(), "*.msg")) {
  // Each reader holds one file open at a time: there are never more of
  // them than descriptors to spare.
  const int spare =
      std::max(0, files.FreeDescriptors() - shell::kKeptDescriptors);
  const int start = threads ? std::clamp(readers, 0, spare) : 0;
  const int most = start > 0 ? std::min(shell::kMaxWaitingReaders, spare) : 0;
  ahead_.emplace(files, threads, names_, start, most);
}

FolderSource::~FolderSource() = default;

void FolderSource::Release() {
  if (file_.size > 0) ahead_->GiveBack(file_.size);
  file_ = shell::AheadFile();
  text_ = {};
  large_.reset();
}

bool FolderSource::Next(Message& message) {
  Release();
  message = Message();
  while (next_ < names_.size()) {
    const size_t i = next_++;
    const std::string_view name = names_[i];
    shell::AheadFile file = ahead_->Take(i);
    if (file.failure) {
      ahead_->GiveBack(file.size);
      // A file gone since the listing (a packer renamed it) is missed, not
      // failed.
      if (file.failure->err == ENOENT) {
        missed_ = true;
      } else if (!failure_) {
        failure_ = file.failure;
      }
      continue;
    }
    message.file = name;
    message.may_be_mark = i == 0 && MayBeHighWaterMark(name);
    if (file.large) {
      if (OpenLarge(name, message)) return true;
      continue;
    }
    file_ = std::move(file);
    const std::string_view bytes = file_.view();
    if (!CutStoredHeader(bytes.substr(0, kHeaderSize), message)) continue;
    text_ = bytes.size() > static_cast<size_t>(kHeaderSize)
                ? bytes.substr(kHeaderSize)
                : std::string_view();
    return true;
  }
  return false;
}

bool FolderSource::OpenLarge(std::string_view name, Message& message) {
  large_ = files_.Open(std::string(name), OpenMode::kReadMessage);
  large_header_.clear();
  while (large_header_.size() < static_cast<size_t>(kHeaderSize)) {
    const std::string_view piece =
        large_->Read(kHeaderSize - large_header_.size());
    if (piece.empty()) break;
    large_header_.append(piece);
  }
  return CutStoredHeader(large_header_, message);
}

void FolderSource::ReadText(TextSink* sink) {
  if (!large_) {
    if (sink) sink->Take(UpToZero(text_));
    return;
  }
  // Up to the text's zero byte, or the end of the file.
  while (sink) {
    const std::string_view piece = large_->Read(kTextPiece);
    if (piece.empty()) break;
    const size_t zero = piece.find('\0');
    sink->Take(piece.substr(0, zero));
    if (zero != std::string_view::npos) break;
  }
  large_->Close();
  large_.reset();
}

}  // namespace msgscan
