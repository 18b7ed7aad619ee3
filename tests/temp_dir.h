#ifndef MSGSCAN_TESTS_TEMP_DIR_H_
#define MSGSCAN_TESTS_TEMP_DIR_H_

#include <map>
#include <string>
#include <vector>

namespace msgscan::testing {

// A fresh directory under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // A descriptor of the directory.
  int fd() const { return fd_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Names of the directory's entries, sorted by byte value.
  std::vector<std::string> List() const;
  // The path in it of the file `name` that the runs of the area `tag` (a
  // config's tag, or the last part of a folder's or a base's path) keep in
  // the state folder of a test's runs (".state"), for the reader `reader`
  // (empty: the report).
  std::string Own(const std::string& tag, const std::string& name = "echolog",
                  const std::string& reader = "") const;
  // Every regular file under the directory, by its path in it, and its
  // bytes.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace msgscan::testing

#endif  // MSGSCAN_TESTS_TEMP_DIR_H_
