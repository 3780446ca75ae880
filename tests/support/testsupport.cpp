#include "tests/support/testsupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

static const char* kXdgVars[5] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                  "XDG_RUNTIME_DIR"};

ScopedXdgHome::ScopedXdgHome() {
  for (int i = 0; i < 5; ++i) {
    if (const char* v = std::getenv(kXdgVars[i])) {
      had_[i] = true;
      old_[i] = v;
    }
    auto p = dir_.path() / kXdgVars[i];
    std::filesystem::create_directories(p);
    ::chmod(p.c_str(), 0700);
    ::setenv(kXdgVars[i], p.c_str(), 1);
  }
}

ScopedXdgHome::~ScopedXdgHome() {
  for (int i = 0; i < 5; ++i) {
    if (had_[i])
      ::setenv(kXdgVars[i], old_[i].c_str(), 1);
    else
      ::unsetenv(kXdgVars[i]);
  }
}

std::string readFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CommandOutput runCommand(const std::string& command) {
  CommandOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::filesystem::path sourceDir() {
  const char* s = std::getenv("ORVANE_TEST_SOURCE_DIR");
  return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

}  // namespace orvane::test
