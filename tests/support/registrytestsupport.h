// Helpers for the tests of the registry store and its users: the system defaults folder pointed at
// a temporary folder, and an in-memory Secret Service in place of the desktop's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/secretstore.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

// Points XDG_CONFIG_DIRS at a temporary folder (with an "orvane" folder in it) for its lifetime.
class ScopedConfigDirs {
 public:
  ScopedConfigDirs() {
    if (const char* v = std::getenv("XDG_CONFIG_DIRS")) old_ = v, had_ = true;
    std::filesystem::create_directories(dir_.path() / "orvane");
    ::setenv("XDG_CONFIG_DIRS", dir_.path().c_str(), 1);
  }
  ~ScopedConfigDirs() {
    if (had_) ::setenv("XDG_CONFIG_DIRS", old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_DIRS");
  }
  ScopedConfigDirs(const ScopedConfigDirs&) = delete;
  ScopedConfigDirs& operator=(const ScopedConfigDirs&) = delete;
  // The read-only defaults of HKEY_USERS "\.DEFAULT".
  std::filesystem::path defaultsFile() const { return dir_.path() / "orvane" / "default-user.reg"; }

 private:
  TempDir dir_;
  std::string old_;
  bool had_ = false;
};

// Stands in for the Secret Service while it lives (then whatever stood before is back). up = false plays a session without one;
// refuse = true, a service that turns every store down; refuseClear = true, every removal.
class FakeSecrets : public orvane::platform::SecretBackend {
 public:
  explicit FakeSecrets(bool up = true) : up(up), previous_(orvane::platform::setSecretBackendForTesting(this)) {}
  ~FakeSecrets() override { orvane::platform::setSecretBackendForTesting(previous_); }
  FakeSecrets(const FakeSecrets&) = delete;
  FakeSecrets& operator=(const FakeSecrets&) = delete;

  bool available() override { return up; }
  bool store(const std::string& ref, std::u16string_view label, std::u16string_view secret) override {
    if (!up || refuse) return false;
    secrets[ref] = std::u16string(secret);
    labels[ref] = std::u16string(label);
    return true;
  }
  std::optional<std::u16string> lookup(const std::string& ref) override {
    auto it = secrets.find(ref);
    if (!up || it == secrets.end()) return std::nullopt;
    return it->second;
  }
  // As the service answers: true also when nothing was filed under ref.
  bool clear(const std::string& ref) override {
    cleared.push_back(ref);
    if (!up || refuseClear) return false;
    secrets.erase(ref);
    return true;
  }

  bool up;
  bool refuse = false;
  bool refuseClear = false;  // a service that turns every removal down
  std::map<std::string, std::u16string> secrets, labels;
  std::vector<std::string> cleared;

 private:
  orvane::platform::SecretBackend* previous_;
};

}  // namespace orvane::test
