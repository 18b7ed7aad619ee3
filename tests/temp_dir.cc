/*
 * Gives a test its own folder under a unique name and deletes the whole tree when the object goes.
 * The other methods take names relative to that folder and join them to path_, so a result of Own,
 * Files or List can be passed straight to Read or Exists.
 */
#include "temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace msgscan::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/msgscan-test-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so path_ is taken from the pattern only
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);  // tests may run the program as another user
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TempDir::~TempDir() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ignored;
  // Make every directory writable again so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    // The mode changes before ++it steps into the folder. Links are left out because chmod follows
    // them and could alter a folder outside this tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      ::chmod(it->path().c_str(), 0777);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// A missing file reads as an empty string; Exists tells the two apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(Path(name).c_str(), &st) == 0;
}

std::map<std::string, std::string> TempDir::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(path_)) {
    if (!entry.is_regular_file()) continue;
    const std::string name =
        std::filesystem::relative(entry.path(), path_).string();
    files[name] = Read(name);
  }
  return files;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempDir::Own(const std::string& tag, const std::string& name,
                         const std::string& reader) const {
  // An area's folder is its tag, '-' and eight hex digits.
  std::string found = tag + "-none";
  const std::string states = Path(".state");
  if (std::filesystem::is_directory(states)) {
    for (const auto& entry : std::filesystem::directory_iterator(states)) {
      const std::string folder = entry.path().filename().string();
      // The length test keeps longer tags out: for "net" it wants 3 + 9 = 12 characters, so
      // "net-1a2b3c4d" matches and "net-work-1a2b3c4d", with 17, does not. With no match the path
      // goes through "net-none".
      if (folder.size() == tag.size() + 9 && folder.starts_with(tag + "-")) {
        found = folder;
      }
    }
  }
  return ".state/" + found + "/" + (reader.empty() ? "" : reader + "/") + name;
}

}  // namespace msgscan::testing
