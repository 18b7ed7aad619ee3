/*
 * Hands out a folder's message files one at a time, in the order of the list made at construction.
 * A read-ahead supplies each file by its index; small ones arrive held whole, large ones are
 * opened here and read in pieces. Next sets up a message and ReadText gives its text, so ReadText
 * must come before the following Next, which lets go of the file.
 */
#include "gather/folder_source.h"

#include <algorithm>
#include <cerrno>

#include "platform/errno_map.h"
#include "shell/copy_list.h"
#include "shell/listing.h"
#include "source/high_water.h"
#include "source/stored_header.h"
#include "text/ascii.h"
#include "text/layout.h"

namespace msgscan {

namespace {

// A large file's text is read in pieces of this size.
constexpr size_t kTextPiece = 64 * 1024;

}  // namespace

FolderSource::FolderSource(FileSystem& files, ThreadStarter* threads,
                           int readers, Console* errors, std::string area)
    : files_(files),
      errors_(errors),
      area_(std::move(area)),
      names_(shell::ListMatches(*files.OpenDirectory(), kMessagePattern,
                                &listed_)),
      met_(files, names_) {
  // Each reader holds one file open at a time: there are never more of
  // them than descriptors to spare.
  const int spare =
      std::max(0, files.FreeDescriptors() - shell::kKeptDescriptors);
  // With two descriptors to spare and three readers wanted, two start; with none to spare or no
  // starter, none do, and the most allowed is zero too.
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
  message.ResetStored();
  while (next_ < names_.size()) {
    const size_t i = next_++;
    const std::string_view name = names_[i];
    shell::AheadFile file = ahead_->Take(i);
    if (file.failure) {
      // This file never reaches file_, so Release would not return its size.
      ahead_->GiveBack(file.size);
      Failed(*file.failure, name);
      continue;
    }
    if (met_.MetBefore(file.id, i)) {
      ahead_->GiveBack(file.size);
      continue;
    }
    message.file = name;
    message.may_be_mark = i == 0 && MayBeHighWaterMark(name);
    if (file.large) {
      try {
        if (OpenLarge(name, message)) return true;
      } catch (const RunError& failure) {
        // ReadText chooses by large_, so one left open would be read in place of the next small
        // file's text.
        large_.reset();
        Failed(failure, name);
      }
      continue;
    }
    file_ = std::move(file);
    const std::string_view bytes = file_.view();
    if (!CutStoredHeader(bytes.substr(0, kHeaderSize), message)) continue;
    // substr throws when it starts past the end, so a file shorter than the header gets an empty
    // text instead.
    text_ = bytes.size() > static_cast<size_t>(kHeaderSize)
                ? bytes.substr(kHeaderSize)
                : std::string_view();
    return true;
  }
  return false;
}

void FolderSource::Failed(const RunError& failure, std::string_view name) {
  // A file gone since the listing (a packer renamed it) is missed, not
  // failed.
  if (failure.err == ENOENT && failure.name == name) {
    missed_ = true;
    return;
  }
  if (errors_) errors_->WriteError(ReasonLine(failure, area_));
  if (!failure_) failure_ = failure;
}

bool FolderSource::OpenLarge(std::string_view name, Message& message) {
  large_ = files_.Open(std::string(name), OpenMode::kReadMessage);
  large_header_.clear();
  // A read may give fewer bytes than asked. Asking just for the rest leaves the file at the first
  // byte of the text, where ReadText goes on.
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
  // Reached with a null sink too, which skips the text but still closes the file.
  large_->Close();
  large_.reset();
}

}  // namespace msgscan
