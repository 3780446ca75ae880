// The update-check state and the downloaded-update record: the signature check and what a failing
// package leaves behind, package names and the update folder, forgetting and abandoning a download,
// the once-per-run exit save, and releasing a client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "app/asynchttpclient.h"
#include "tests/app/updatefakes.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct SignatureCase {
  const char* name;
  bool passes;
  // Spoils one part of a good download: the package, its signature or the key.
  std::function<void(UpdateEnvironment&, const fs::path& file, const TestKey& key)> spoil;
};

TEST(UpdateSignature, OnlyTheExactSignedBytesUnderTheConfiguredKeyPassAndAFailureIsForgotten) {
  const std::vector<SignatureCase> cases = {
      {"good", true, [](auto&, auto&, auto&) {}},
      {"one byte changed", false,
       [](auto&, const fs::path& f, auto&) {
         std::string bytes = readFileBytes(f);
         bytes[3] ^= 1;
         writeFileBytes(f, bytes);
       }},
      {"signature missing", false, [](auto&, const fs::path& f, auto&) { fs::remove(f.string() + ".sig"); }},
      {"signature short", false,
       [](auto&, const fs::path& f, auto&) {
         writeFileBytes(f.string() + ".sig", readFileBytes(f.string() + ".sig").substr(0, 63));
       }},
      {"signed with another key", false,
       [](auto&, const fs::path& f, auto&) { writeFileBytes(f.string() + ".sig", TestKey().sign(readFileBytes(f))); }},
      {"empty key", false, [](auto&, auto&, auto&) { UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, ""); }},
      {"malformed key", false,
       [](auto&, auto&, auto&) { UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, "not*base64"); }},
      {"key of 31 bytes", false,
       [](auto&, auto&, auto&) {
         UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, QByteArray(31, 'k').toBase64().toStdString());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateEnvironment env;
    TestKey key;
    UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
    const fs::path file = env.recordDownload(key);
    c.spoil(env, file, key);
    AutoUpdateRecord* record = env.state()->autoUpdate;
    EXPECT_EQ(isUpdateReadyToInstall(record), c.passes);
    EXPECT_EQ(fs::exists(file), c.passes);
    EXPECT_FALSE(!c.passes && fs::exists(file.string() + ".sig"));
    EXPECT_EQ(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"), c.passes);
    EXPECT_EQ(UpdateEnvironment::rootValueExists(u"AutoUpdateVersion"), c.passes);
    EXPECT_EQ(record->flags, c.passes ? AutoUpdateRecord::kDownloaded : 0u);
    EXPECT_EQ(record->downloadPath.length == 0, !c.passes);
    EXPECT_EQ(record->version, c.passes ? 180500 : 0);
  }
}

TEST(UpdateSignature, ARecordStillDownloadingIsNotReadyAndKeepsItsFile) {
  UpdateEnvironment env;
  TestKey key;
  UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
  const fs::path file = env.recordDownload(key);
  env.state()->autoUpdate->flags = AutoUpdateRecord::kDownloadStarted;
  EXPECT_FALSE(isUpdateReadyToInstall(env.state()->autoUpdate));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  EXPECT_EQ(env.state()->autoUpdate->flags, AutoUpdateRecord::kDownloadStarted);
}

TEST(UpdateFolder, DownloadNamesComeFromTheAddressAndOnlyPackageNamesAreAccepted) {
  UpdateEnvironment env;
  const fs::path folder = env.updateFolder();
  ASSERT_FALSE(folder.empty());
  struct {
    const char* url;
    const char* name;  // null: refused
  } cases[] = {
      {"https://updates.example/files/orvane_18.5_amd64.deb?x=1#y", "orvane_18.5_amd64.deb"},
      {"https://updates.example/orvane+extra-1.0~x.deb", nullptr},
      {"https://updates.example/files/..", nullptr},
      {"https://updates.example/files/setup.exe?x=1", nullptr},
      {"https://updates.example/files/a%2Fb.deb", nullptr},
      {"https://updates.example/files/?name=x.deb", nullptr},
      {"https://updates.example/files/.deb", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    AutoUpdateRecord record;
    record.url.setString(u16(c.url).c_str());
    EXPECT_EQ(record.setDownloadPathInTemp(), c.name != nullptr);
    if (c.name) {
      EXPECT_EQ(record.downloadPath.toU16String(), u16((folder / c.name).string()));
      EXPECT_EQ(record.flags, AutoUpdateRecord::kDownloadStarted);
    } else {
      EXPECT_EQ(record.downloadPath.length, 0u);
      EXPECT_EQ(record.flags, 0u);
    }
  }
  const fs::path made = folder;
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(UpdateFolder, AGroupWritableOrLinkedFolderIsRefused) {
  UpdateEnvironment env;
  const fs::path folder = env.updateFolder();
  ASSERT_FALSE(folder.empty());
  AutoUpdateRecord record;
  record.url.setString(u"https://updates.example/orvane_18.5_amd64.deb");

  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec);
  StrStoreW out(0, size_t(0));
  EXPECT_FALSE(getUpdateFolder(out));
  EXPECT_FALSE(record.setDownloadPathInTemp());

  fs::remove_all(folder);
  TempDir elsewhere;
  fs::permissions(elsewhere.path(), fs::perms::owner_all);
  fs::create_directory_symlink(elsewhere.path(), folder);
  EXPECT_FALSE(getUpdateFolder(out));
  EXPECT_FALSE(record.setDownloadPathInTemp());
}

TEST(UpdateFolder, ARecordedPathOutsideTheFolderIsDroppedAndItsFileLeftAlone) {
  UpdateEnvironment env;
  TestKey key;
  UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
  TempDir elsewhere;
  const fs::path outside = elsewhere / "orvane_18.5_amd64.deb";
  writeFileBytes(outside, "package");
  writeFileBytes(outside.string() + ".sig", key.sign("package"));  // even a good signature
  UpdateEnvironment::setRootValue(u"AutoUpdateFilename", outside.string());
  UpdateEnvironment::setRootInteger(u"AutoUpdateVersion", 180500);
  env.state()->setDownloadedUpdate(StrStoreW(u16(outside.string())), 180500);

  EXPECT_FALSE(isUpdateReadyToInstall(env.state()->autoUpdate));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(outside.string() + ".sig"));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateVersion"));
  EXPECT_EQ(env.state()->autoUpdate->flags, 0u);

  // The same at start-up: the values go, the file stays.
  UpdateEnvironment::setRootValue(u"AutoUpdateFilename", outside.string());
  StrStoreW path(u16(outside.string()));
  forgetDownloadedUpdate(&path, 0);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
}

TEST(UpdateState, ForgettingWithoutAPathRemovesBothValuesAndFlagOneUsesTheOpenKey) {
  UpdateEnvironment env;
  UpdateEnvironment::setRootValue(u"AutoUpdateFilename", "x");
  UpdateEnvironment::setRootInteger(u"AutoUpdateVersion", 180500);
  StrStoreW empty(0, size_t(0));
  forgetDownloadedUpdate(&empty, 0);
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateVersion"));

  // With flag 1 the caller's open key is used and stays open.
  UpdateEnvironment::setRootValue(u"AutoUpdateFilename", "x");
  RegistryKeyChain& chain = *env.application->registry;
  chain.reset(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(chain.openKey(kSettingsRootKey, true));
  forgetDownloadedUpdate(&empty, 1);
  EXPECT_FALSE(chain.valueExists(u"AutoUpdateFilename"));
  EXPECT_TRUE(chain.writeInteger(u"StillOpen", 1));
  chain.closeKey();
  EXPECT_TRUE(UpdateEnvironment::rootValueExists(u"StillOpen"));
}

TEST(UpdateState, TheTipFlagsAreWrittenOncePerRun) {
  {
    UpdateEnvironment env;
    env.state()->saveOnExit();
    EXPECT_TRUE(UpdateEnvironment::rootValueExists(u"ACTipFlags"));
    RegistryKeyChain chain(false);
    chain.openKey(kSettingsRootKey, true);
    chain.deleteValue(u"ACTipFlags");
    chain.closeKey();
    env.state()->saveOnExit();
    env.application.reset();  // the destructor does not write it again
    EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"ACTipFlags"));
  }
  {
    UpdateEnvironment env;
    env.application.reset();
    RegistryKeyChain chain(false);
    chain.openKey(kSettingsRootKey, true);
    int value = 0;
    chain.readInteger(u"ACTipFlags", value, 0);
    chain.closeKey();
    EXPECT_EQ(value, 2147483647);
  }
}

TEST(UpdateState, StartUpReachesTheStateThroughItsLink) {
  UpdateEnvironment env;
  EXPECT_EQ(updateStateLink(), env.state());
  env.state()->setConfigurationVersion(u"2018.3");
  EXPECT_EQ(env.state()->configVersion.toU16String(), u"2018.3");
  env.application.reset();
  EXPECT_NE(updateStateLink(), nullptr);  // the link without update code again
}

// A request that fails at once (nothing listens on the port).
AsyncHttpClient* failingClient() {
  auto* client = new AsyncHttpClient;
  client->client().URL = u"http://127.0.0.1:9/";
  return client;
}

bool waitFor(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  tick.start(10);
  loop.exec();
  return done();
}

TEST(UpdateState, DeletingTheClientFromInsideItsCompletionIsSafeAndNothingLateArrives) {
  qtApp();
  AsyncHttpClient* slot = nullptr;
  deleteHttpClient(nullptr, &slot);  // an empty slot: nothing
  EXPECT_EQ(slot, nullptr);

  slot = failingClient();
  QPointer<AsyncHttpClient> watch(slot);
  int completions = 0;
  QObject::connect(slot, &AsyncHttpClient::finished, [&](int status, const QString&, const QByteArray&) {
    ++completions;
    EXPECT_EQ(status, 0);
    deleteHttpClient(nullptr, &slot);
    EXPECT_EQ(slot, nullptr);
  });
  ASSERT_TRUE(slot->getAsync());
  EXPECT_TRUE(waitFor([&] { return watch.isNull(); }));
  EXPECT_EQ(completions, 1);

  // Released while its request runs: its completion never arrives.
  slot = failingClient();
  watch = slot;
  int late = 0;
  QObject::connect(slot, &AsyncHttpClient::finished, [&] { ++late; });
  ASSERT_TRUE(slot->getAsync());
  deleteHttpClient(nullptr, &slot);
  EXPECT_TRUE(waitFor([&] { return watch.isNull(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(late, 0);
}

TEST(UpdateState, AbandoningADownloadReleasesItsClientTimerAndPartialFile) {
  UpdateEnvironment env;
  auto* record = env.state()->autoUpdate = new AutoUpdateRecord;
  record->url.setString(u"https://updates.example/orvane_18.5_amd64.deb");
  ASSERT_TRUE(record->setDownloadPathInTemp());
  const std::u16string path = record->downloadPath.toU16String();
  const fs::path file(std::string(path.begin(), path.end()));
  writeFileBytes(file, "partial");
  record->downloadClient = failingClient();
  QPointer<AsyncHttpClient> client(record->downloadClient);
  int ticks = 0;
  record->startTimer([&] { ++ticks; });
  QPointer<QTimer> timer(record->progressTimer.data());
  ASSERT_FALSE(timer.isNull());
  EXPECT_TRUE(env.state()->downloadRunning());

  env.state()->abandonDownload();
  EXPECT_FALSE(env.state()->downloadRunning());
  EXPECT_EQ(record->downloadClient, nullptr);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(record->flags, 0u);
  EXPECT_EQ(record->url.length, 0u);
  EXPECT_TRUE(waitFor([&] { return client.isNull() && timer.isNull(); }));
  EXPECT_EQ(ticks, 0);

  // Without a client no timer is made.
  record->startTimer([] {});
  EXPECT_TRUE(record->progressTimer.isNull());

  // A package still arriving has only its ".part" file: that goes too.
  record->url.setString(u"https://updates.example/orvane_18.5_amd64.deb");
  ASSERT_TRUE(record->setDownloadPathInTemp());
  const fs::path part = file.string() + ".part";
  writeFileBytes(part, "arriving");
  record->downloadClient = failingClient();
  ASSERT_TRUE(env.state()->downloadRunning());
  env.state()->abandonDownload();
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace orvane::test
