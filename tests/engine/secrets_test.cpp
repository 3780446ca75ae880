// The proxy password (7007): kept by the secret service when one answers, for the session otherwise,
// and never in the options store. This program loads the build of the library whose secret service is
// a folder named by ORVANE_ENGINE_SECRET_TEST_DIR (unset: no service).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

class EngineSecrets : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useService(xdg.root() / "keyring");
    // The library keeps the session's password between tests: start each one without any.
    const int32_t h = editorConfiguration(false);
    ASSERT_EQ(e.SetStringW(h, qel::kStrProxyPassword, u""), 0);
    ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
  }
  void TearDown() override {
    ::unsetenv("ORVANE_ENGINE_SECRET_TEST_DIR");
    EngineTest::TearDown();
  }

  void useService(const std::filesystem::path& folder) {
    ::setenv("ORVANE_ENGINE_SECRET_TEST_DIR", folder.c_str(), 1);
  }
  static void noService() { ::unsetenv("ORVANE_ENGINE_SECRET_TEST_DIR"); }
  std::filesystem::path secretFile() const { return xdg.root() / "keyring" / "proxy-password"; }

  // Sets the password on a new handle and stores the options.
  void storePassword(const char16_t* password) {
    const int32_t h = editorConfiguration(false);
    ASSERT_EQ(e.SetStringW(h, qel::kStrProxyPassword, password), 0);
    ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
  }
  std::u16string passwordOfNewHandle() { return text(e.GetStringW(editorConfiguration(false), qel::kStrProxyPassword)); }

  // No file under the test's folders (options store, log, keyring stand-in excepted) holds `needle`.
  void expectNowhereOnDisk(const std::string& needle, const std::filesystem::path& except = {}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(xdg.root())) {
      if (!entry.is_regular_file() || entry.path() == except) continue;
      EXPECT_EQ(readFileBytes(entry.path()).find(needle), std::string::npos) << entry.path();
    }
  }
};

TEST_F(EngineSecrets, ServiceKeepsThePasswordOutsideTheStoreAndForgetsItWhenEmptied) {
  const int32_t a = editorConfiguration(false);
  ASSERT_EQ(e.SetStringW(a, qel::kStrProxyPassword, u"s3cr\u00e9t"), 0);
  EXPECT_EQ(text(e.GetStringW(a, qel::kStrProxyPassword)), u"s3cr\u00e9t");
  EXPECT_EQ(passwordOfNewHandle(), u"");  // not kept before the options are written
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);

  EXPECT_EQ(readFileBytes(secretFile()), "s3cr\xc3\xa9t");
  struct stat st{};
  ASSERT_EQ(::stat(secretFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  expectNowhereOnDisk("s3cr", secretFile());
  EXPECT_EQ(passwordOfNewHandle(), u"s3cr\u00e9t");

  // What the service holds is what the options read, not a copy of the session's.
  writeFileBytes(secretFile(), "changed elsewhere");
  EXPECT_EQ(passwordOfNewHandle(), u"changed elsewhere");
  ASSERT_EQ(e.ReadFromRegistry(a, 0), 0);
  EXPECT_EQ(text(e.GetStringW(a, qel::kStrProxyPassword)), u"changed elsewhere");

  // Writing other options keeps the password; an empty one removes the secret.
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 1), 0);
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);
  EXPECT_EQ(readFileBytes(secretFile()), "changed elsewhere");
  storePassword(u"");
  EXPECT_FALSE(std::filesystem::exists(secretFile()));
  EXPECT_EQ(e.GetStringW(editorConfiguration(false), qel::kStrProxyPassword), nullptr);
}

TEST_F(EngineSecrets, WithoutServiceThePasswordLastsForTheSessionOnly) {
  noService();
  storePassword(u"hunter2");
  EXPECT_EQ(passwordOfNewHandle(), u"hunter2");
  expectNowhereOnDisk("hunter2");
  EXPECT_FALSE(std::filesystem::exists(secretFile()));

  // A password in the store is never taken, and a rewrite drops it.
  writeFileBytes(configDir() / "options.json", R"({"format":"engine-options","version":1,"strings":{"7007":"planted"}})");
  const int32_t h = editorConfiguration(false);
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrProxyPassword)), u"hunter2");
  ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
  expectNowhereOnDisk("planted");

  storePassword(u"");
  EXPECT_EQ(e.GetStringW(editorConfiguration(false), qel::kStrProxyPassword), nullptr);
}

TEST_F(EngineSecrets, ServiceThatRefusesThePasswordLeavesItToTheSession) {
  // A file where the service's folder should be: every change fails.
  const auto blocked = xdg.root() / "blocked";
  writeFileBytes(blocked, "");
  useService(blocked);
  storePassword(u"kept in memory");
  EXPECT_EQ(passwordOfNewHandle(), u"kept in memory");
  expectNowhereOnDisk("kept in memory");

  // Once a change reaches the service again, the service is asked again.
  useService(xdg.root() / "keyring");
  storePassword(u"stored again");
  EXPECT_EQ(readFileBytes(secretFile()), "stored again");
  writeFileBytes(secretFile(), "from the service");
  EXPECT_EQ(passwordOfNewHandle(), u"from the service");
}

}  // namespace
}  // namespace orvane::test
