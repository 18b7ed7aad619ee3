#include "cli/show_log.h"

#include <memory>
#include <new>
#include <string_view>

#include "base/message_base.h"
#include "platform/errno_map.h"
#include "scan/log_writer.h"
#include "scan/run_scan.h"
#include "scan/state_folder.h"
#include "screen/charset.h"
#include "screen/log_view.h"
#include "text/run_error.h"
#include "trap/trap.h"

namespace msgscan {

namespace {

// Bytes read from the log at a time.
constexpr size_t kBlock = 64 * 1024;

// Prints a log's lines as they come; the console sends them in blocks.
class LogPrinter {
 public:
  LogPrinter(Platform& platform, const std::string& default_charset)
      : console_(platform.console),
        out_(platform.console.held()),
        view_(platform.environment.Utf8Locale(), platform.charsets,
              default_charset) {}

  // Takes the next bytes of the log. False once the output is gone.
  bool Take(std::string_view bytes) {
    while (!bytes.empty()) {
      size_t end = bytes.find('\n');
      line_.append(bytes.substr(0, end));
      if (end == std::string_view::npos) break;
      bytes.remove_prefix(end + 1);
      EndLine();
    }
    return console_.Added();
  }

  // The end of the log: the last line when it was torn, without the
  // end-of-file marks that end the log.
  void Finish() {
    size_t marks = line_.find_last_not_of(kEndOfFileMark);
    line_.resize(marks == std::string::npos ? 0 : marks + 1);
    if (!line_.empty()) EndLine();
    console_.Flush();
  }

 private:
  void EndLine() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    view_.Show(line_, out_);
    out_ += '\n';
    line_.clear();
  }

  Console& console_;
  std::string& out_;  // what the console holds
  LogView view_;
  std::string line_;
};

// The log that the runs of the area at `path` (a folder, or a base) keep
// in the state folder; none where they keep none there.
std::unique_ptr<File> OpenOwnLog(Platform& platform, const std::string& path,
                                 BaseKind kind) {
  FileSystem& files = platform.files;
  std::optional<std::string> folder;
  try {
    folder = FindAreaFolder(files, StateFolderPath(platform.environment, files),
                            kind, RealAreaPath(files, path, kind));
  } catch (const RunError&) {
    return nullptr;
  }
  if (!folder) return nullptr;
  try {
    return files.OpenFolder(*folder)->Open(kLogName, OpenMode::kRead);
  } catch (const RunError&) {
    // Kept there without a log yet: the one beside it, if any.
    return nullptr;
  }
}

// The log at `path`: the file, or the log of a folder or a base, in the
// state folder or beside it (a folder's echolog, a base's PATH.echolog).
std::unique_ptr<File> OpenLogAt(Platform& platform, const std::string& path) {
  FileSystem& files = platform.files;
  std::unique_ptr<FileSystem> folder;
  try {
    folder = files.OpenFolder(path);
  } catch (const RunError&) {
    const NamedArea named = AreaNamedBy(files, path);
    if (named.kind != BaseKind::kMsg) {
      if (auto own = OpenOwnLog(platform, named.path, named.kind)) return own;
      return files.Open(named.path + "." + kLogName, OpenMode::kRead);
    }
    // Not a folder: the file itself, whose open says what is wrong.
    return files.Open(path, OpenMode::kRead);
  }
  if (auto own = OpenOwnLog(platform, path, BaseKind::kMsg)) return own;
  try {
    return folder->Open(kLogName, OpenMode::kRead);
  } catch (RunError& error) {
    error.name = path + "/" + error.name;
    throw;
  }
}

}  // namespace

int ShowLog(Platform& platform, const std::string& path) {
  const DefaultCharset charset = ChooseDefaultCharset(
      platform.environment.Get("MSGSCAN_CHARSET"), platform.charsets);
  if (charset.unknown_setting) {
    platform.console.WriteError(UnknownCharsetWarning(charset));
  }
  try {
    std::unique_ptr<File> file = OpenLogAt(platform, path);
    LogPrinter printer(platform, charset.name);
    while (true) {
      std::string_view bytes = file->Read(kBlock);
      if (bytes.empty()) {
        printer.Finish();
        break;
      }
      if (!printer.Take(bytes)) break;  // nobody reads any more
    }
    file->Close();
  } catch (const RunError& error) {
    platform.console.WriteError(ReasonLine(error));
    return error.code;
  } catch (const std::bad_alloc&) {
    RunError error(kOutOfStringSpace);
    error.words = "out of memory";
    platform.console.WriteError(ReasonLine(error));
    return error.code;
  }
  return 0;
}

}  // namespace msgscan
