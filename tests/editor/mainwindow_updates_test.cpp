// The full update check on the started window against the local https fixture server: when a
// check starts (and what the server saw), its completion and time-out, the offer of a newer free
// update, and the update's download with its signature, progress texts and failures.
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/asynchttpclient.h"
#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "app/updatestate.h"
#include "core/shellopen.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/updates/updatecommands.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/recordingopener.h"
#include "tests/app/updatekit.h"
#include "tests/app/updateserver.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr char kPackage[] = "orvane_18.5_amd64.deb";
const std::string kPackageBytes = "!<arch>\ndebian-binary\n2.0\n" + std::string(5000, 'p');

// The window with its status texts recorded (text and flags).
class UpdateWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text, flags);
    return MainWindow::setStatusBarText(text, flags);
  }
  bool saw(std::u16string_view text) const {
    for (const auto& [t, f] : statusTexts)
      if (t == text) return true;
    return false;
  }
};

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

class UpdatesTest : public StartedWindowSuite<UpdateWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<UpdateWindow>::SetUpTestSuite();
    if (!app->updateCheck) app->updateCheck = new UpdateCheckState;
    updateCheckState()->setMainWindow(window);
  }

  void SetUp() override {
    ASSERT_TRUE(server().running());
    state()->flags = 0;
    delete state()->autoUpdate;
    state()->autoUpdate = nullptr;
    window->freeUpdateCheckTimeoutTimer();
    window->freeUpdateCheckClients();
    window->updateCommands().updateCheckRunning = false;
    window->statusTexts.clear();
    StatusText::resetHoldForTesting();
    boxes.reset();
    settings()->Flags5 &= ~(EditorSettings::kAutoUpdate | 0x12u);
    // The window's tenth idle pass sends the quick check on its own, whenever the event loop of a
    // test reaches it; with the switch off it asks the server nothing the test does not count.
    settings()->Flags4 &= ~0x80000u;
    useService(server().address(UpdateServer::kGood) + "/");
    server().setReply("");
    setSettingsRootValue(kUpdatePublicKeyValue, key.publicBase64());
    forgetStoredDownload(updateFolder());
  }
  void TearDown() override {
    // Nothing of one test reaches the next.
    window->freeUpdateCheckTimeoutTimer();
    window->freeUpdateCheckClients();
    waitUntil([] { return false; }, 50);
    if (state()->autoUpdate) state()->autoUpdate->abandonDownload();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static QAction* helpItem() { return window->findChild<QAction*>(QStringLiteral("HelpCheckVersion")); }
  static UpdateCheckState* state() { return updateCheckState(); }
  static EditorSettings* settings() { return appSettings(); }
  static void useService(const std::string& address) { setSettingsRootValue(kUpdateServiceAddressValue, address); }
  static fs::path updateFolder() {
    StrStoreW folder(0, size_t(0));
    EXPECT_TRUE(getUpdateFolder(folder));
    const std::u16string text = folder.toU16String();
    return fs::path(std::string(text.begin(), text.end()));
  }
  static std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(updateFolder())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The requests the server saw to path (without query) since from.
  static std::vector<std::string> requestsTo(const std::string& path, size_t from) {
    std::vector<std::string> out;
    const std::vector<std::string> all = server().requests();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].find("\"path\": \"" + path) != std::string::npos) out.push_back(all[i]);
    return out;
  }
  // A reply of the update service offering version at the package's address.
  static void offer(int version, const std::string& address) {
    server().setReply("AU_VERSION=" + std::to_string(version) + "\nAU_DNLOADURL=" + address +
                      "\nAU_DESC=<b>Fixes</b> & more\n");
  }
  static std::string packageAddress() { return server().address(UpdateServer::kGood) + "/files/" + kPackage; }
  // A check from the Help item, waited for until its reply is handled.
  void checkAndWait() {
    helpItem()->trigger();
    ASSERT_TRUE(waitUntil([] { return !window->updateCommands().updateCheckRunning; }));
  }
  // A verified download recorded as a finished one.
  void recordDownload() {
    const fs::path file = updateFolder() / kPackage;
    writeFileBytes(file, kPackageBytes);
    writeFileBytes(file.string() + ".sig", key.sign(kPackageBytes));
    state()->setDownloadedUpdate(StrStoreW(file.u16string()), 180500);
  }

  TestKey key;
  ScriptedPresenter boxes;
};

TEST(UpdateDownloadProgress, TextsFromByteCounts) {
  struct {
    int64_t received, length;
    const char16_t* text;
  } cases[] = {
      {1234567, 2048000, u"Downloading software update (1234.57 / 2048.00 kB)."},
      {999, -1, u"Downloading software update (1.00 kB)."},
      {999, 0, u"Downloading software update (1.00 kB)."},
      // Single precision rounds up where double precision would give 10000.02.
      {10000025, -1, u"Downloading software update (10000.03 kB)."},
      {0, 10000025, u"Downloading software update (0.00 / 10000.02 kB)."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UpdateCommands::updateDownloadProgressText(c.received, c.length), c.text) << c.received;
}

TEST_F(UpdatesTest, WhenACheckStartsAndWhatTheServerSees) {
  QAction* help = helpItem();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isEnabled());

  // No service address: nothing is asked for; a quiet check says nothing either.
  useService("");
  help->trigger();
  EXPECT_TRUE(window->saw(u"Update checks are off: no update service address is set."));
  EXPECT_FALSE(window->updateCommands().updateCheckRunning);
  window->statusTexts.clear();
  window->frame().checkForUpdatesNow(nullptr, 0x8000);
  EXPECT_TRUE(window->statusTexts.empty());

  // The Help item twice in quick succession: one request, the second click refused.
  useService(server().address(UpdateServer::kGood) + "/");
  server().setReply("");
  size_t before = server().requests().size();
  help->trigger();
  EXPECT_TRUE(window->saw(u"Checking for updates..."));
  help->trigger();
  EXPECT_TRUE(window->saw(u"Already checking for updates."));
  window->statusTexts.clear();
  window->frame().checkForUpdatesNow(nullptr, 0x8000);  // a quiet one while it runs: nothing at all
  EXPECT_TRUE(window->statusTexts.empty());
  ASSERT_TRUE(waitUntil([] { return !window->updateCommands().updateCheckRunning; }));
  std::vector<std::string> seen = requestsTo("/php/updatecheck.php3", before);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("flags=2692&force=0"), std::string::npos) << seen[0];  // 0x4 from the Help item
  EXPECT_NE(seen[0].find("\"agent\": \"Orvane Update Check\""), std::string::npos);

  // The deferred commands reach the check through the window: "force" for the third.
  for (const auto& [command, query] : {std::pair{u"-CheckForUpdates", "flags=2099840&force=0"},
                                       std::pair{u"-checkforupdates3", "flags=2691&force=1"}}) {
    before = server().requests().size();
    RuntimeState::postCommand(app->engineState, command, 0);
    processDeferredCommands();
    ASSERT_TRUE(window->updateCommands().updateCheckRunning);
    ASSERT_TRUE(waitUntil([] { return !window->updateCommands().updateCheckRunning; }));
    seen = requestsTo("/php/updatecheck.php3", before);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find(query), std::string::npos) << seen[0];
  }

  // While a download runs: refused, nothing sent.
  state()->autoUpdate = new AutoUpdateRecord;
  state()->autoUpdate->flags = AutoUpdateRecord::kDownloadStarted;
  AsyncHttpClient idle;
  state()->autoUpdate->downloadClient = &idle;
  before = server().requests().size();
  window->statusTexts.clear();
  help->trigger();
  EXPECT_TRUE(window->saw(u"A software update is currently downloading."));
  EXPECT_FALSE(window->updateCommands().updateCheckRunning);
  state()->autoUpdate->downloadClient = nullptr;
  delete state()->autoUpdate;
  state()->autoUpdate = nullptr;
  const std::vector<std::string> all = server().requests();
  EXPECT_EQ(all.size(), before) << (all.empty() ? std::string() : all.back());
}

TEST_F(UpdatesTest, AVerifiedEarlierDownloadIsOfferedFirst) {
  useService(server().address(UpdateServer::kGood) + "/");
  server().setReply("");
  RecordingOpener opener;
  struct {
    const char* what;
    int answer;
    bool checks;
    bool kept;
  } cases[] = {
      {"Yes: handed to the installer, no check", mb::kIdYes, false, true},
      {"No: the check goes on", mb::kIdNo, true, true},
      {"Delete Update: the check goes on", mb::kIdFirstCustom, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    recordDownload();
    boxes.reset({c.answer});
    const size_t before = server().requests().size();
    helpItem()->trigger();
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].caption, u"Update Now?");
    EXPECT_EQ(window->saw(u"Checking for updates..."), c.checks);
    EXPECT_EQ(window->updateCommands().updateCheckRunning, c.checks);
    EXPECT_EQ(fs::exists(updateFolder() / kPackage), c.kept);
    waitUntil([] { return !window->updateCommands().updateCheckRunning; });
    EXPECT_EQ(requestsTo("/php/updatecheck.php3", before).size(), c.checks ? 1u : 0u);
    if (c.answer == mb::kIdYes) {
      // Handed to the desktop's installer, and the program asked to end (the test keeps it).
      EXPECT_EQ(opener.urls.size(), 1u);
      EXPECT_GT(app->engineState->commandQueue.inarray, 0u);
      app->engineState->commandQueue.truncate(0);
    }
  }
  // A quiet check skips the question.
  SetUp();
  recordDownload();
  window->frame().checkForUpdatesNow(nullptr, 0x8000);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(window->updateCommands().updateCheckRunning);
  waitUntil([] { return !window->updateCommands().updateCheckRunning; });
}

TEST_F(UpdatesTest, AFailedOrMissingReplyIsReportedOnceByTheTimeOut) {
  // 404: no completion text, no box until the time-out, then one box with its text in the status bar.
  useService(server().address(UpdateServer::kGood) + "/nothing-here");
  checkAndWait();
  EXPECT_FALSE(window->saw(u"Update check complete."));
  EXPECT_TRUE(boxes.boxes.empty());
  QTimer* timer = window->updateCommands().updateCheckTimer;
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 20000);
  EXPECT_TRUE(timer->isActive());
  QMetaObject::invokeMethod(timer, "timeout");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Update Check Failed");
  EXPECT_EQ(boxes.boxes[0].instruction, u"A problem occurred performing the update check.");
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(window->saw(
      u"Make sure Orvane has Internet access (check your firewall).\n\nIt is also possible that the update check "
      u"server may be down."));

  // A 200 reply before the time-out: the timer is gone, so no box ever comes.
  SetUp();
  useService(server().address(UpdateServer::kGood) + "/");
  server().setReply("");
  checkAndWait();
  EXPECT_TRUE(window->saw(u"Update check complete."));
  EXPECT_EQ(window->updateCommands().updateCheckTimer, nullptr);
  EXPECT_TRUE(boxes.boxes.empty());

  // No answer in time: the box, and the late answer raises nothing.
  SetUp();
  helpItem()->trigger();
  ASSERT_TRUE(window->updateCommands().updateCheckRunning);
  QMetaObject::invokeMethod(window->updateCommands().updateCheckTimer, "timeout");
  EXPECT_EQ(window->updateCommands().updateCheckClient, nullptr);
  EXPECT_FALSE(window->updateCommands().updateCheckRunning);
  waitUntil([] { return false; }, 1500);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(window->saw(u"Update check complete."));

  // During shutdown the time-out does nothing.
  SetUp();
  helpItem()->trigger();
  app->engineState->shuttingDown = 1;
  QMetaObject::invokeMethod(window->updateCommands().updateCheckTimer, "timeout");
  app->engineState->shuttingDown = 0;
  EXPECT_TRUE(boxes.boxes.empty());
  waitUntil([] { return !window->updateCommands().updateCheckRunning; });
}

TEST_F(UpdatesTest, TheOfferFollowsTheVersionRules) {
  useService(server().address(UpdateServer::kGood) + "/");
  struct {
    const char* what;
    bool autoUpdates;
    int version;
    std::string address;
    int answer;
    bool tick;
    bool offered, recordKept, downloads, autoUpdatesAfter;
    uint32_t flagsSet, flagsClear;  // of 0x12 in Flags5
  } cases[] = {
      {"version 0", true, 0, packageAddress(), mb::kIdNo, false, false, true, false, true, 0, 0},
      {"version 169900", true, 169900, packageAddress(), mb::kIdNo, false, false, true, false, true, 0, 0},
      {"version 180400, not newer", true, 180400, packageAddress(), mb::kIdNo, false, false, false, false, true, 0,
       0x2},
      {"180401 declined", true, 180401, packageAddress(), mb::kIdNo, false, true, false, false, true, 0x2, 0},
      {"ticked and No", true, 180401, packageAddress(), mb::kIdNo, true, true, false, false, false, 0, 0},
      {"ticked and Yes", true, 180401, packageAddress(), mb::kIdYes, true, true, true, true, false, 0x12, 0},
      {"no file name in the address", true, 180401, server().address(UpdateServer::kGood) + "/files/?v=2", mb::kIdYes,
       false, true, false, false, true, 0, 0x10},
      {"automatic updates off", false, 180401, packageAddress(), mb::kIdYes, false, false, false, false, false, 0x2,
       0},
  };
  server().putFile(kPackage, kPackageBytes);
  server().putFile(std::string(kPackage) + ".sig", key.sign(kPackageBytes));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.autoUpdates) settings()->Flags5 |= EditorSettings::kAutoUpdate;
    settings()->Flags5 |= 0x2;
    offer(c.version, c.address);
    boxes.reset({c.answer, mb::kIdNo});
    boxes.tickVerification = c.tick;
    checkAndWait();
    const bool offered = !boxes.boxes.empty() && boxes.boxes[0].caption == u"Update Available";
    EXPECT_EQ(offered, c.offered);
    if (offered) {
      const auto& box = boxes.boxes[0];
      EXPECT_EQ(box.instruction, u"A free update is available. Download it now?");
      EXPECT_EQ(box.content, u"<b>Fixes</b> & more");  // the server's text as plain text
      EXPECT_EQ(box.footer, u"You can continue to use Orvane while the update is downloaded.");
      EXPECT_EQ(box.verification, u"Disable automatic updates");
      EXPECT_EQ(box.type, 0x10024u);
    }
    if (c.autoUpdates) EXPECT_EQ(state()->autoUpdate != nullptr, c.recordKept);
    EXPECT_EQ(window->saw(u"Downloading software update now."), c.downloads);
    EXPECT_EQ(settings()->isAutoUpdateEnabled(), c.autoUpdatesAfter);
    EXPECT_EQ(settings()->Flags5 & c.flagsSet, c.flagsSet);
    EXPECT_EQ(settings()->Flags5 & c.flagsClear, 0u);
    if (c.downloads) waitUntil([] { return !state()->downloadRunning(); });
  }
}

TEST_F(UpdatesTest, TheDownloadKeepsOnlyASignedPackage) {
  useService(server().address(UpdateServer::kGood) + "/");
  struct {
    const char* what;
    bool package, signature, tampered;
    const char16_t* failure;  // the status text, or null for a kept download
  } cases[] = {
      {"signed", true, true, false, nullptr},
      {"tampered", true, true, true, u"Software update rejected: its signature is not valid, and the download was deleted."},
      {"no signature", true, false, false, u"Update download failed (HTTP status code 404)."},
      {"no package", false, true, false, u"Update download failed (HTTP status code 404)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    settings()->Flags5 |= EditorSettings::kAutoUpdate;
    server().removeFile(kPackage);
    server().removeFile(std::string(kPackage) + ".sig");
    if (c.package) server().putFile(kPackage, c.tampered ? kPackageBytes + "!" : kPackageBytes);
    if (c.signature) server().putFile(std::string(kPackage) + ".sig", key.sign(kPackageBytes));
    offer(180500, packageAddress());
    // A stale partial file from an earlier run is replaced.
    writeFileBytes(updateFolder() / (std::string(kPackage) + ".part"), "stale");
    bool valuesBeforeQuestion = false;
    boxes.reset({mb::kIdYes, mb::kIdNo});
    checkAndWait();
    ASSERT_TRUE(waitUntil([] { return !state()->downloadRunning(); })) << c.what;
    const bool signedOk = c.package && c.signature && !c.tampered;
    if (signedOk) {
      // The question after the download: the values are already written then.
      ASSERT_EQ(boxes.boxes.size(), 2u);
      EXPECT_EQ(boxes.boxes[1].caption, u"Download Complete");
      valuesBeforeQuestion = settingsRootValueExists(u"AutoUpdateFilename");
      EXPECT_TRUE(valuesBeforeQuestion);
      EXPECT_TRUE(settingsRootValueExists(u"AutoUpdateVersion"));
      EXPECT_TRUE(window->saw(u"Software update downloaded."));
      EXPECT_EQ(folderNames(), (std::vector<std::string>{kPackage, std::string(kPackage) + ".sig"}));
      EXPECT_EQ(readFileBytes(updateFolder() / kPackage), kPackageBytes);
      ASSERT_NE(state()->autoUpdate, nullptr);
      EXPECT_EQ(state()->autoUpdate->flags, AutoUpdateRecord::kDownloaded);
      EXPECT_EQ(state()->autoUpdate->progressTimer, nullptr);
      // The client read the length the last response (the signature's) announced.
      ASSERT_NE(state()->autoUpdate->downloadClient, nullptr);
      EXPECT_EQ(state()->autoUpdate->downloadClient->announcedLength(), 64);
      // No progress text after the completion.
      window->statusTexts.clear();
      window->updateCommands().onUpdateDownloadProgress();
      EXPECT_TRUE(window->statusTexts.empty());
    } else {
      EXPECT_EQ(boxes.boxes.size(), 1u);  // the offer only: nothing asked
      EXPECT_TRUE(folderNames().empty());
      EXPECT_FALSE(settingsRootValueExists(u"AutoUpdateFilename"));
      EXPECT_FALSE(settingsRootValueExists(u"AutoUpdateVersion"));
      if (c.failure) {
        EXPECT_TRUE(window->saw(c.failure));
        // The record stays, emptied.
        ASSERT_NE(state()->autoUpdate, nullptr);
        EXPECT_EQ(state()->autoUpdate->flags, 0u);
        EXPECT_EQ(state()->autoUpdate->url.length, 0u);
      }
    }
    const std::vector<std::string> agents = requestsTo("/files/", 0);
    ASSERT_FALSE(agents.empty());
    EXPECT_NE(agents.back().find("\"agent\": \"Orvane Auto Updater\""), std::string::npos);
  }
}

TEST_F(UpdatesTest, OnlyADownloadThatStopsMovingFailsAndAnAbandonedOneLeavesNoPart) {
  useService(server().address(UpdateServer::kGood) + "/");
  settings()->Flags5 |= EditorSettings::kAutoUpdate;
  server().putFile(kPackage, kPackageBytes);
  server().putFile(std::string(kPackage) + ".sig", key.sign(kPackageBytes));
  // Two seconds without a byte fail; each piece comes half a second after the last, so each file
  // takes longer than that in all and still arrives.
  window->updateCommands().updateDownloadStallSeconds = 2;
  boxes.reset({mb::kIdYes, mb::kIdNo});
  offer(180500, server().address(UpdateServer::kGood) + "/slowfiles/" + kPackage);
  checkAndWait();
  ASSERT_TRUE(waitUntil([] { return !state()->downloadRunning(); }));
  EXPECT_TRUE(window->saw(u"Software update downloaded."));
  EXPECT_EQ(folderNames(), (std::vector<std::string>{kPackage, std::string(kPackage) + ".sig"}));
  if (state()->autoUpdate) state()->autoUpdate->clear();
  for (const auto& entry : fs::directory_iterator(updateFolder())) fs::remove_all(entry.path());

  // Half the package, then nothing: the stall fails the download, which names why.
  SetUp();
  settings()->Flags5 |= EditorSettings::kAutoUpdate;
  boxes.reset({mb::kIdYes});
  window->statusTexts.clear();
  offer(180500, server().address(UpdateServer::kGood) + "/stallfiles/" + kPackage);
  checkAndWait();
  ASSERT_TRUE(waitUntil([] { return !state()->downloadRunning(); }));
  bool failed = false;
  for (const auto& [text, flags] : window->statusTexts)
    if (text.rfind(u"Update download failed (", 0) == 0 && text.find(u"HTTP status code 0") == std::u16string::npos)
      failed = true;
  EXPECT_TRUE(failed);
  EXPECT_FALSE(window->saw(u"Software update downloaded."));
  EXPECT_TRUE(folderNames().empty());

  // A download still running when the program exits (the exit's abandoning of it) takes its
  // partial file with it.
  SetUp();
  window->updateCommands().updateDownloadStallSeconds = 60;
  settings()->Flags5 |= EditorSettings::kAutoUpdate;
  boxes.reset({mb::kIdYes});
  offer(180500, server().address(UpdateServer::kGood) + "/stallfiles/" + kPackage);
  checkAndWait();
  const fs::path part = updateFolder() / (std::string(kPackage) + ".part");
  ASSERT_TRUE(waitUntil([&] { return fs::exists(part) && fs::file_size(part) > 0; }));
  ASSERT_TRUE(state()->downloadRunning());
  state()->abandonDownload();
  EXPECT_FALSE(fs::exists(part));
  EXPECT_TRUE(folderNames().empty());
}

// A download killed with the program leaves its part file; the next check removes it, but not a
// part file that a running download (here another instance's, holding its lock) still writes,
// nor the finished package and its signature.
TEST_F(UpdatesTest, TheNextCheckRemovesAKilledDownloadsPartFile) {
  const fs::path killed = updateFolder() / (std::string(kPackage) + ".part");
  writeFileBytes(killed, std::string(4096, 'p'));
  const fs::path running = updateFolder() / "orvane_18.6_amd64.deb.part";
  writeFileBytes(running, "arriving");
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const fs::path kept = updateFolder() / "orvane_18.4_amd64.deb";
  writeFileBytes(kept, kPackageBytes);
  writeFileBytes(kept.string() + ".sig", "signature");
  server().setReply("");
  checkAndWait();
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"orvane_18.4_amd64.deb", "orvane_18.4_amd64.deb.sig",
                                                      "orvane_18.6_amd64.deb.part"}));
  ::close(held);
  // The same at the next start, once nothing holds it.
  EXPECT_EQ(removeAbandonedUpdateDownloads(), 1);
  EXPECT_FALSE(fs::exists(running));
}

TEST_F(UpdatesTest, AFolderWhereThePackageCannotBeMadeDropsTheOfferSilently) {
  useService(server().address(UpdateServer::kGood) + "/");
  settings()->Flags5 |= EditorSettings::kAutoUpdate;
  server().putFile(kPackage, kPackageBytes);
  offer(180500, packageAddress());
  // A folder stands where the partial file would go.
  fs::create_directory(updateFolder() / (std::string(kPackage) + ".part"));
  boxes.reset({mb::kIdYes});
  const size_t before = server().requests().size();
  checkAndWait();
  EXPECT_EQ(state()->autoUpdate, nullptr);
  EXPECT_FALSE(window->saw(u"Downloading software update now."));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(requestsTo("/files/", before).empty());
}

TEST_F(UpdatesTest, ProgressWhileThePackageArrives) {
  // The progress handler reads the client's file and the announced length.
  settings()->Flags5 |= EditorSettings::kAutoUpdate;
  state()->autoUpdate = new AutoUpdateRecord;
  AutoUpdateRecord* record = state()->autoUpdate;
  AsyncHttpClient client;
  record->downloadClient = &client;
  record->flags = AutoUpdateRecord::kDownloadStarted;
  const fs::path part = updateFolder() / "progress.part";
  writeFileBytes(part, std::string(1234567, 'x'));
  const int fd = ::open(part.c_str(), O_RDONLY);
  client.client().sinkFd = fd;
  window->updateCommands().onUpdateDownloadProgress();
  ASSERT_FALSE(window->statusTexts.empty());
  EXPECT_EQ(window->statusTexts.back(), std::make_pair(std::u16string(u"Downloading software update (1234.57 kB)."), 0));
  client.client().sinkFd = -1;
  ::close(fd);
  record->downloadClient = nullptr;
}

// ==== The quick update check ====

class QuickCheckTest : public UpdatesTest {
 protected:
  void SetUp() override {
    UpdatesTest::SetUp();
    setLocalDateSource([] { return today; });
    StatusText::setBeepForTesting([] { ++beeps; });
    beeps = 0;
    settings()->Flags4 |= 0x80000;
    settings()->QuickUpdateCheckDays = 7;
    settings()->QuickUpdateCheckLastDate_proV180 = 0;
    settings()->QuickUpdateCheckLastMessage_proV180.setString(u"");
    settings()->QuickUpdateCheckLastMessageDays_proV180 = 0;
    app->engineState->clearStateFlags(RuntimeState::kQuietRun | RuntimeState::kUpdateCheckWanted);
    engine().answerOnly("QELGetInteger3EZ", 16027, todayNumber());
    server().setQuickReply("200", "");
  }
  void TearDown() override {
    setLocalDateSource({});
    StatusText::setBeepForTesting({});
    UpdatesTest::TearDown();
  }
  static FakeEngine& engine() { return *started->engine; }
  static int todayNumber() { return dayNumberOf(today); }
  // The quick check as the tenth pass starts it, waited for; the requests the server saw.
  std::vector<std::string> quickCheck() {
    const size_t before = server().requests().size();
    window->goQuickUpdateCheck(0);
    if (AsyncHttpClient* client = window->updateCommands().quickUpdateCheckClient)
      EXPECT_TRUE(waitUntil([client] { return !client->running(); }));
    waitUntil([] { return false; }, 20);
    return requestsTo("/php/quickupdatecheck.php", before);
  }
  bool quietCheckAsked() { return window->updateCommands().updateCheckRunning; }

  static inline LocalDate today{2026, 3, 15};
  static inline int beeps = 0;
};

TEST_F(QuickCheckTest, GuardsDecideWhetherTheRequestGoesOut) {
  struct {
    const char* what;
    int lastDayOffset;  // the last check day relative to today (0 with days 0: the default)
    int interval;
    bool switchOn, quiet, service;
    bool sent;
  } cases[] = {
      {"defaults on a first run", INT32_MIN, 7, true, false, true, true},
      {"last check 7 days before", -7, 7, true, false, true, true},
      {"6 days before", -6, 7, true, false, true, false},
      {"3 days in the future", 3, 7, true, false, true, false},
      {"interval 0", 0, 0, true, false, true, true},
      {"interval -3 counts as 0", 0, -3, true, false, true, true},
      {"switch off", INT32_MIN, 7, false, false, true, false},
      {"a quiet run", INT32_MIN, 7, true, true, true, false},
      {"no service address", INT32_MIN, 7, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    window->freeUpdateCheckClients();
    settings()->QuickUpdateCheckLastDate_proV180 = c.lastDayOffset == INT32_MIN ? 0 : todayNumber() + c.lastDayOffset;
    settings()->QuickUpdateCheckDays = c.interval;
    if (!c.switchOn) settings()->Flags4 &= ~0x80000u;
    if (c.quiet) app->engineState->setStateFlags(RuntimeState::kQuietRun);
    if (!c.service) useService("");
    engine().clearCalls();
    const std::vector<std::string> seen = quickCheck();
    ASSERT_EQ(seen.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_NE(seen[0].find("\"path\": \"/php/quickupdatecheck.php?majorv=V180&minorv=180400&e=professional&r=0&f=0\""),
                std::string::npos)
          << seen[0];
      EXPECT_NE(seen[0].find("\"agent\": \"Orvane Update Check\""), std::string::npos);
    }
    // The engine step runs whatever the guards decided.
    EXPECT_FALSE(engine().callsOf("QELSetInteger3(16026, 1)").empty());
  }
}

TEST_F(QuickCheckTest, TheEngineDayMarksAFullCheckDue) {
  struct {
    const char* what;
    int day;  // INT32_MIN: the entry point is not bound
    bool due;
  } cases[] = {
      {"today - 13", todayNumber() - 13, false}, {"today - 14", todayNumber() - 14, true},
      {"today + 1", todayNumber() + 1, true},    {"-1", -1, true},
      {"unbound", INT32_MIN, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    settings()->Flags4 &= ~0x80000u;  // no request: the step runs all the same
    const auto bound = QEL.QELGetInteger3EZ;
    if (c.day == INT32_MIN)
      QEL.QELGetInteger3EZ = nullptr;
    else
      engine().answerOnly("QELGetInteger3EZ", 16027, c.day);
    window->goQuickUpdateCheck(0);
    QEL.QELGetInteger3EZ = bound;
    EXPECT_EQ(app->engineState->hasStateFlags(RuntimeState::kUpdateCheckWanted), c.due);
  }
}

TEST_F(QuickCheckTest, OnlyAGoodAnswerIsReadAndOnlyItsHead) {
  struct {
    const char* what;
    std::string status, body;
    std::u16string shown;  // the status text, or empty for none
  } cases[] = {
      {"304", "304", ":OUTOFDATE::old", u""},
      {"404", "404", ":OUTOFDATE::old", u""},
      {"500", "500", ":OUTOFDATE::old", u""},
      {"an empty 200", "200", "", u""},
      {"a 2000-byte body", "200", "::" + std::string(1998, 'a'), std::u16string(510, u'a')},
      {"windows-1252", "200", ":UPTODATE: ::caf\xE9", u"caf\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    window->freeUpdateCheckClients();
    settings()->Flags5 &= ~0x10u;
    server().setQuickReply(c.status, c.body);
    ASSERT_EQ(quickCheck().size(), 1u);
    std::u16string shown;
    for (const auto& [text, flags] : window->statusTexts)
      if (flags & 0x40) shown = text;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(settings()->QuickUpdateCheckLastDate_proV180, c.shown.empty() ? 0 : todayNumber());
    EXPECT_FALSE(settings()->Flags5 & 0x10);
  }
  // A server that never answers: the request ends by its time-out, silently.
  SetUp();
  window->freeUpdateCheckClients();
  server().setQuickReply("hang", "");
  UpdateCommands::setQuickUpdateCheckTimeoutForTesting(1);
  window->goQuickUpdateCheck(0);
  UpdateCommands::setQuickUpdateCheckTimeoutForTesting(60);
  AsyncHttpClient* client = window->updateCommands().quickUpdateCheckClient;
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(waitUntil([client] { return !client->running(); }, 10000));
  EXPECT_EQ(client->statusCode(), 0);
  EXPECT_TRUE(window->statusTexts.empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(settings()->QuickUpdateCheckLastDate_proV180, 0);
}

TEST_F(QuickCheckTest, TheReplyAsTheServiceWritesIt) {
  struct {
    const char* what;
    std::u16string reply;
    bool autoUpdates, verifiedDownload;
    uint32_t flagsBefore;
    uint32_t flagsAfter;  // of 0x12
    bool dayStamped;
    std::u16string shown;  // the status text (empty: none)
    int statusFlags;
    bool box, quietCheck;
  } cases[] = {
      {"empty", u"", true, false, 0x12, 0x12, false, u"", 0, false, false},
      {"no separator", u":UPTODATE: hello", false, false, 0x12, 0x12, false, u"", 0, false, false},
      {"no separator, the automatic step still runs", u":FREEUPDATEAVAIL:", true, false, 0x12, 0x12, false, u"", 0,
       false, true},
      {"up to date and a sentence", u":UPTODATE: ::All is well.", false, false, 0x12, 0, true, u"All is well.", 0x68,
       false, false},
      {"the third colon ends the head early", u":UPTODATE:::word", false, false, 0x12, 0x10, true, u":word", 0x68, false,
       false},
      {"beep in small letters", u":beep: ::x", false, false, 0, 0, true, u"x", 0x68, false, false},
      {"three tokens sharing colons, automatic updates off", u":FREEUPDATEAVAIL:MSGBOX:BEEP: ::<b>New</b> version",
       false, false, 0, 0x12, true, u"New version", 0xF8, true, false},
      {"three tokens, automatic updates on", u":FREEUPDATEAVAIL:MSGBOX:BEEP: ::<b>New</b> version", true, false, 0,
       0x12, true, u"New version", 0xF8, true, true},
      {"three tokens, a verified download waits", u":FREEUPDATEAVAIL:MSGBOX:BEEP: ::<b>New</b> version", true, true, 0,
       0x12, true, u"New version", 0xF8, true, false},
      {"free update and up to date", u":FREEUPDATEAVAIL: :UPTODATE: ::m", false, false, 0, 0x2, true, u"m", 0x68, false,
       false},
      {"a box without a message", u":MSGBOX: ::", false, false, 0x12, 0x10, true, u"", 0, false, false},
      {"tokens after the separator", u"x::OUTOFDATE: :FREEUPDATEAVAIL:", false, false, 0, 0, true,
       u"OUTOFDATE: :FREEUPDATEAVAIL:", 0x68, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    settings()->Flags5 = (settings()->Flags5 & ~0x12u) | c.flagsBefore;
    if (c.autoUpdates) settings()->Flags5 |= EditorSettings::kAutoUpdate;
    if (c.verifiedDownload) recordDownload();
    window->updateCommands().parseUpdateReply(c.reply);
    EXPECT_EQ(settings()->Flags5 & 0x12, c.flagsAfter);
    EXPECT_EQ(settings()->QuickUpdateCheckLastDate_proV180, c.dayStamped ? todayNumber() : 0);
    std::u16string shown;
    int flags = 0;
    for (const auto& [text, f] : window->statusTexts)
      if (f & 0x40) shown = text, flags = f;
    if (!c.shown.empty()) {
      EXPECT_EQ(window->StatusTextStatusBarLabel->text().toStdU16String(), c.shown);
      EXPECT_EQ(flags, c.statusFlags);
    }
    const bool box = !boxes.boxes.empty() && boxes.boxes[0].caption == u"Orvane: New Update Notification";
    EXPECT_EQ(box, c.box);
    if (box) EXPECT_EQ(boxes.boxes[0].instruction, u"New version");
    EXPECT_EQ(beeps, (c.statusFlags & 0x10) ? 1 : 0);
    EXPECT_EQ(quietCheckAsked(), c.quietCheck);
    EXPECT_FALSE(window->saw(u"Checking for updates..."));  // a quiet check says nothing
    waitUntil([] { return !window->updateCommands().updateCheckRunning; });
  }
}

TEST_F(QuickCheckTest, TheNoticeBoxOnceThenEveryTwentyFirstDay) {
  const std::u16string reply = u":MSGBOX: ::Version 19 is out.";
  // Within one month day numbers step one a day.
  const LocalDate before = today;
  const LocalDate first{2026, 1, 1};
  struct {
    int day;  // days after the first notice
    bool box;
  } days[] = {{0, true}, {1, false}, {20, false}, {21, true}, {22, false}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.day);
    today = LocalDate{first.year, first.month, first.day + d.day};
    boxes.reset();
    window->statusTexts.clear();
    StatusText::resetHoldForTesting();
    window->updateCommands().parseUpdateReply(reply);
    EXPECT_EQ(boxes.boxes.size(), d.box ? 1u : 0u);
    EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Version 19 is out."));
  }
  today = before;
}

TEST_F(QuickCheckTest, TheTenthPassStartsItAndTheHundredthReleasesIt) {
  window->freeUpdateCheckClients();
  server().setQuickReply("200", ":UPTODATE: ::Current.");
  const size_t before = server().requests().size();
  window->idleTasks->idlePassCount = 9;
  window->idlePass().run();
  ASSERT_NE(window->updateCommands().quickUpdateCheckClient, nullptr);
  AsyncHttpClient* client = window->updateCommands().quickUpdateCheckClient;
  ASSERT_TRUE(waitUntil([client] { return !client->running(); }));
  waitUntil([] { return false; }, 20);
  EXPECT_EQ(requestsTo("/php/quickupdatecheck.php", before).size(), 1u);
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Current."));
  // The hundredth pass frees the idle client.
  window->idleTasks->idlePassCount = 99;
  window->idlePass().run();
  EXPECT_EQ(window->updateCommands().quickUpdateCheckClient, nullptr);
}

}  // namespace
}  // namespace orvane::test
