#ifndef MSGSCAN_BASE_MESSAGE_BASE_H_
#define MSGSCAN_BASE_MESSAGE_BASE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/stored_record.h"
#include "platform/files.h"
#include "text/base_kind.h"

namespace msgscan {

// Where a base lies: its folder, and its name there (its files' name
// without their endings).
struct BasePlace {
  std::string folder;
  std::string name;
};
BasePlace PlaceOf(const std::string& path);

// What a path on the command line names: a base when PATH.jhr or PATH.sqd
// exists (a path that ends in one of a base's endings, and is there, names
// that base), else a folder of stored messages.
struct NamedArea {
  BaseKind kind = BaseKind::kMsg;
  std::string path;  // for a base, without its files' endings
};
NamedArea AreaNamedBy(FileSystem& files, const std::string& path);

// The messages of a base, read in place in message-number order, deleted
// ones left out. Its files are opened to be read only, and no lock is
// taken on them. What is read is the base as one consistent snapshot of
// its header and index took it (read again up to three times while a
// writer changes it); every offset and length is checked against the
// files' sizes, and damage is raised naming the file and the offset.
class MessageBase {
 public:
  virtual ~MessageBase() = default;
  // The next message, made into `record`; false after the last.
  virtual bool Next(StoredRecord& record) = 0;
  // After the last message: raises BaseChanged when the base was changed
  // while it was read other than by adding messages after the snapshot's.
  virtual void CheckUnchanged() = 0;
  // Closes its files; later calls do nothing.
  virtual void Close() = 0;
};

// Opens the base `name` of `kind` (JAM or Squish) in `files`.
std::unique_ptr<MessageBase> OpenMessageBase(BaseKind kind, FileSystem& files,
                                             const std::string& name);

// A base's messages as the record loop reads a gathered stream: one stored
// message after another, each made the one read by Next.
class BaseStream : public File {
 public:
  explicit BaseStream(std::unique_ptr<MessageBase> base);

  // Makes the next message the one read; false after the last, when the
  // stream ends.
  bool Next();
  // The message read since Next.
  const StoredRecord& record() const { return record_; }
  // After the last message: see MessageBase::CheckUnchanged.
  void CheckUnchanged() { base_->CheckUnchanged(); }

  FileId Id() override { return {}; }
  // Not known before the end: the stream ends where a read gives nothing.
  int64_t Length() override;
  std::string_view Read(size_t n) override;
  size_t ReadAt(int64_t offset, char* dst, size_t n) override;
  void Append(const char* src, size_t n) override;
  void AppendAll(std::span<const std::string_view> pieces) override;
  int64_t Appended() override { return 0; }
  void Truncate(int64_t length) override;
  void Sync() override {}
  void Close() override;

 private:
  std::unique_ptr<MessageBase> base_;
  StoredRecord record_;
  size_t read_ = 0;  // of the record's bytes
  bool loaded_ = false;
};

}  // namespace msgscan

#endif  // MSGSCAN_BASE_MESSAGE_BASE_H_
