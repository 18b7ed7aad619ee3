#include "gather/folder_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "msgwrite/message_writer.h"
#include "scan/stream_source.h"

namespace msgscan {
namespace {

using testing::FakeFileSystem;
using testing::FakeThreadStarter;

// What a source gave of one message.
struct Read {
  std::string file, from, to, subject, date, numbers, text;
  bool may_be_mark;
  bool operator==(const Read&) const = default;
};

std::vector<Read> ReadAll(MessageSource& source) {
  std::vector<Read> out;
  Message m;
  while (source.Next(m)) {
    Read read{std::string(m.file),
              std::string(m.from),
              std::string(m.to),
              std::string(m.subject),
              std::string(m.date),
              std::string(m.numbers),
              {},
              m.may_be_mark};
    testing::TextCollector text;
    source.ReadText(&text);
    read.text = text.bytes;
    out.push_back(read);
  }
  return out;
}

std::string Stored(const std::string& from, const std::string& text) {
  return msgwrite::WriteMessage(msgwrite::MakeMessage(
      from, "All", "Subject of " + from, "01 Feb 26  08:00:00", text));
}

// The files of a folder as its own stored messages, every way a writer
// ends one, and what is no message at all.
FakeFileSystem Folder() {
  FakeFileSystem files;
  files["1.msg"].bytes = Stored("CrashMail II", "");
  files["2.msg"].bytes = Stored("Two", "Text of two\r");
  // The most used tosser writes no zero byte after the text; some write
  // two, and bytes after them.
  std::string three = Stored("Three", "No zero");
  three.pop_back();
  files["3.MSG"].bytes = three;
  files["10.msg"].bytes = Stored("Ten", "Ten\r") + std::string("\0junk", 5);
  files["4.msg"].bytes = "";  // empty: no message
  files["5.msg"].bytes = Stored("Short", "").substr(0, 50);  // cut short
  files["6.txt"].bytes = Stored("Not a message file", "x");
  files["7.msg"].type = EntryType::kOther;  // a directory: not listed
  // Too large to hold whole: read in pieces.
  files["11.msg"].bytes = Stored("Large", std::string(1536 << 10, 'l')) + "x";
  return files;
}

TEST(FolderSourceTest, EachFileOneMessageInNaturalOrder) {
  for (int readers : {0, 3}) {
    FakeFileSystem files = Folder();
    FakeThreadStarter threads;
    FolderSource source(files, readers ? &threads : nullptr, readers);
    const std::vector<Read> read = ReadAll(source);
    std::vector<std::string> order;
    for (const Read& r : read) order.push_back(r.file);
    EXPECT_EQ(order, std::vector<std::string>({"1.msg", "2.msg", "3.MSG",
                                               "5.msg", "10.msg", "11.msg"}));
    ASSERT_EQ(read.size(), 6u);
    EXPECT_TRUE(read[0].may_be_mark);
    EXPECT_FALSE(read[1].may_be_mark);
    EXPECT_EQ(read[1].from, "Two");
    EXPECT_EQ(read[1].subject, "Subject of Two");
    EXPECT_EQ(read[1].date, "01 Feb 26  08:00:00");
    EXPECT_EQ(read[1].numbers.size(), 26u);
    EXPECT_EQ(read[1].text, "Text of two\r");
    EXPECT_EQ(read[2].text, "No zero");
    EXPECT_EQ(read[3].from, "Short");
    EXPECT_EQ(read[3].to, "All");
    EXPECT_EQ(read[3].subject, "");  // past the end of the file
    EXPECT_EQ(read[3].numbers, "");
    EXPECT_EQ(read[4].text, "Ten\r");
    EXPECT_EQ(read[5].from, "Large");
    EXPECT_EQ(read[5].text, std::string(1536 << 10, 'l'));
    EXPECT_TRUE(source.whole());
    // Nothing is gathered, nothing written.
    EXPECT_FALSE(files.Exists("echotxt"));
    EXPECT_EQ(files.changes, 0);
  }
}

// The same files gathered into a stream read as the same messages.
TEST(FolderSourceTest, ReadsWhatTheGatheredStreamHolds) {
  FakeFileSystem files = Folder();
  FolderSource folder(files, nullptr, 0);
  const std::vector<Read> in_place = ReadAll(folder);

  StreamBounds bounds;
  bounds.known = true;
  bounds.keep_names = true;
  bounds.first_name = "1.msg";
  std::string stream;
  for (const char* name :
       {"1.msg", "2.msg", "3.MSG", "4.msg", "5.msg", "10.msg", "11.msg"}) {
    stream += files[name].bytes;
    bounds.sizes.push_back(static_cast<uint32_t>(files[name].bytes.size()));
    bounds.names += std::string(name) + '\0';
  }
  files["echotxt"].bytes = stream;
  std::unique_ptr<File> file = files.Open("echotxt", OpenMode::kReadCreate);
  StreamSource gathered(*file, bounds);
  EXPECT_EQ(ReadAll(gathered), in_place);
}

// A file that cannot be read is left out, its failure kept; one gone since
// the listing is missed; either way the folder was not read whole.
TEST(FolderSourceTest, FilesThatCannotBeReadAreLeftOut) {
  FakeFileSystem files = Folder();
  files["2.msg"].fail_read = EIO;
  files["3.MSG"].link = true;  // a link out of the folder
  FolderSource source(files, nullptr, 0);
  std::vector<std::string> order;
  for (const Read& r : ReadAll(source)) order.push_back(r.file);
  EXPECT_EQ(order,
            std::vector<std::string>({"1.msg", "5.msg", "10.msg", "11.msg"}));
  ASSERT_TRUE(source.first_failure());
  EXPECT_EQ(source.first_failure()->code, kDeviceIoError);
  EXPECT_FALSE(source.whole());

  FakeFileSystem gone = Folder();
  gone["2.msg"].on_open = [&gone] { gone["2.msg"].fail_open = ENOENT; };
  FolderSource missed(gone, nullptr, 0);
  EXPECT_EQ(ReadAll(missed).size(), 5u);
  EXPECT_FALSE(missed.first_failure());
  EXPECT_FALSE(missed.whole());
}

// A tosser renames files under the run: a file read under one name and
// again under another that it was renamed to is one message, met once;
// two links of one file are two.
TEST(FolderSourceTest, AFileRenamedUnderTheRunIsMetOnce) {
  FakeFileSystem files;
  for (const char* name : {"A", "B", "C", "D"}) {
    files[std::string(1, static_cast<char>(name[0] - 'A' + '1')) + ".msg"]
        .bytes = Stored(name, "Text\r");
  }
  // Once 1.msg is read, it is renamed over 3.msg.
  files["2.msg"].on_open = [&files] { files.Rename("1.msg", "3.msg"); };
  FolderSource source(files, nullptr, 0);
  std::vector<std::string> senders;
  for (const Read& read : ReadAll(source)) senders.push_back(read.from);
  EXPECT_EQ(senders, (std::vector<std::string>{"A", "B", "D"}));

  // The same file under two names that both still lead to it.
  FakeFileSystem linked;
  linked["1.msg"].bytes = Stored("A", "Text\r");
  linked["2.msg"].link = true;
  linked["2.msg"].link_to = "1.msg";
  FolderSource both(linked, nullptr, 0);
  senders.clear();
  for (const Read& read : ReadAll(both)) senders.push_back(read.from);
  EXPECT_EQ(senders, (std::vector<std::string>{"A", "A"}));
}

}  // namespace
}  // namespace msgscan
