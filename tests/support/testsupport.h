// Helpers shared by the tests: a temporary folder that removes itself, XDG folders pointed at it
// so that no test touches the real home, and small file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::test {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at
// sub-folders of a temporary folder for its lifetime, and restores the old values afterwards.
class ScopedXdgHome {
 public:
  ScopedXdgHome();
  ~ScopedXdgHome();
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_[5];
  bool had_[5] = {};
};

std::string readFileBytes(const std::filesystem::path& p);
void writeFileBytes(const std::filesystem::path& p, const std::string& bytes);

// What a shell command printed on its standard output, and its exit status (-1: it did not run or
// did not exit).
struct CommandOutput {
  std::string out;
  int status = -1;
};
CommandOutput runCommand(const std::string& command);

// The repository's source folder (for fixtures), from ORVANE_TEST_SOURCE_DIR.
std::filesystem::path sourceDir();

}  // namespace orvane::test
