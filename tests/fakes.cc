#include "fakes.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errno_map.h"
#include "text/run_error.h"

namespace msgscan::testing {

namespace {

class FakeFile : public File {
 public:
  explicit FakeFile(FakeFileData& data) : data_(data) { data_.open = true; }
  ~FakeFile() override { data_.open = false; }

  int64_t Length() override { return static_cast<int64_t>(data_.bytes.size()); }

  std::string_view Read(size_t n) override {
    ++data_.reads;
    if (data_.fail_read &&
        (data_.fail_read_at == 0 || data_.reads == data_.fail_read_at)) {
      RaiseErrno(data_.fail_read);
    }
    data_.read_sizes.push_back(n);
    last_read_.resize(n);
    size_t got = ReadAt(static_cast<int64_t>(position_), last_read_.data(), n);
    last_read_.resize(got);
    position_ += got;
    return last_read_;
  }

  size_t ReadAt(int64_t offset, char* dst, size_t n) override {
    size_t start = std::min(data_.bytes.size(), static_cast<size_t>(offset));
    size_t got = std::min(n, data_.bytes.size() - start);
    std::memcpy(dst, data_.bytes.data() + start, got);
    return got;
  }

  void Append(const char* src, size_t n) override {
    ++data_.writes;
    if (data_.fail_write &&
        (data_.fail_write_at == 0 || data_.writes == data_.fail_write_at)) {
      RaiseErrno(data_.fail_write);
    }
    data_.write_sizes.push_back(n);
    data_.bytes.append(src, n);
  }

  void Truncate(int64_t length) override {
    data_.bytes.resize(static_cast<size_t>(length));
  }

  void Sync() override { ++data_.syncs; }

  void Close() override {
    if (!data_.open) return;
    data_.open = false;
    ++data_.closes;
  }

 private:
  FakeFileData& data_;
  size_t position_ = 0;
  std::string last_read_;
};

}  // namespace

std::unique_ptr<File> FakeFileSystem::Open(const std::string& name, OpenMode) {
  FakeFileData& data = files_[name];
  if (data.fail_open) RaiseErrno(data.fail_open);
  ++data.opens;
  opened.push_back(name);
  return std::make_unique<FakeFile>(data);
}

namespace {

class FakeLock : public Lock {
 public:
  explicit FakeLock(bool& locked) : locked_(locked) { locked_ = true; }
  ~FakeLock() override { locked_ = false; }

 private:
  bool& locked_;
};

}  // namespace

std::unique_ptr<Lock> FakeFileSystem::LockDirectory() {
  if (fail_lock) RaiseErrno(fail_lock);
  return std::make_unique<FakeLock>(locked);
}

bool FakeConsole::Write(const char* src, size_t n) {
  write_sizes.push_back(n);
  if (fail_at && static_cast<int>(write_sizes.size()) == fail_at) return false;
  output.append(src, n);
  return true;
}

void FakeProgramStarter::Run(const std::string& program,
                             const std::vector<std::string>& args) {
  if (fail_code) throw RunError(fail_code);
  std::vector<std::string> run{program};
  run.insert(run.end(), args.begin(), args.end());
  runs.push_back(run);
  if (on_run) on_run();
}

std::optional<std::string> FakeEnvironment::Get(const std::string& name) {
  auto found = variables.find(name);
  if (found == variables.end()) return std::nullopt;
  return found->second;
}

CharsetKludges Chrs(const char* identifier, int32_t codepage) {
  CharsetKludges k;
  if (identifier) {
    k.identifier = identifier;
    k.has_identifier = true;
  }
  k.codepage = codepage;
  return k;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* old = std::getenv("TZ")) saved_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace msgscan::testing
