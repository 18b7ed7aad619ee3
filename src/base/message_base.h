#ifndef MSGSCAN_BASE_MESSAGE_BASE_H_
#define MSGSCAN_BASE_MESSAGE_BASE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/message_builder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "source/message.h"
#include "text/base_kind.h"

namespace msgscan {

// Where a base lies: its folder, and its name there (its files' name
// without their endings).
struct BasePlace {
  std::string folder;
  std::string name;
};
BasePlace PlaceOf(const std::string& path);

// What a path on the command line names: a packet when it is a file whose
// name ends in ".pkt" (any case); a base when PATH.jhr or PATH.sqd exists
// (a path that ends in one of a base's endings, and is there, names that
// base); else a folder of stored messages.
struct NamedArea {
  BaseKind kind = BaseKind::kMsg;
  // For a base, without its files' endings; a packet's file as it is.
  std::string path;
};
NamedArea AreaNamedBy(FileSystem& files, const std::string& path);

// The messages of a base, read in place in message-number order, deleted
// ones left out. Its files are opened to be read only, and no lock is
// taken on them. What is read is the base as one consistent snapshot of
// its header and index took it (read again up to three times while a
// writer changes it); every offset and length is checked against the
// files' sizes, and damage is raised naming the file and the offset.
class MessageBase : public MessageSource, public Closable {
 public:
  bool Next(Message& message) final {
    if (!Make(builder_)) return false;
    builder_.Fill(message);
    return true;
  }
  void ReadText(TextSink* sink) final {
    if (sink) {
      builder_.Send(*sink,
                    [this](uint64_t at, size_t n) { return TextPiece(at, n); });
    }
  }
  // After the last message: raises BaseChanged when the base was changed
  // while it was read other than by adding messages after the snapshot's.
  virtual void CheckUnchanged() = 0;
  // Closes its files (a close that fails once they are read is no failure);
  // later calls do nothing.
  void Close() override = 0;

 protected:
  // Makes the next message into `message`; false after the last.
  virtual bool Make(MessageBuilder& message) = 0;
  // The `n` bytes at `at` of the text of the message made, where it gave
  // its text later (MessageBuilder::AddTextLater).
  virtual std::string_view TextPiece(uint64_t at, size_t n) {
    (void)at;
    (void)n;
    return {};
  }

 private:
  MessageBuilder builder_;
};

// The file of base `name` of `kind` (JAM, Squish or a packet) that tells it
// is there: "NAME.jhr", "NAME.sqd", or the packet's own.
std::string BaseFileName(BaseKind kind, const std::string& name);

// Opens the base `name` of `kind` (JAM or Squish) in `files`; a snapshot
// taken again waits `clock`'s pauses first, when one is given.
std::unique_ptr<MessageBase> OpenMessageBase(BaseKind kind, FileSystem& files,
                                             const std::string& name,
                                             Clock* clock = nullptr);

}  // namespace msgscan

#endif  // MSGSCAN_BASE_MESSAGE_BASE_H_
