// Offering to install a downloaded update: the three modes' boxes, "Delete Update", the hand-over of
// the checked package to the desktop's installer, "-FileExit" only when the program can end safely,
// and the packages that are never offered.
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>

#include "app/runtimestate.h"
#include "tests/app/updatefakes.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kExitByHand[] =
    u"IMPORTANT: Updating will require you to manually exit Orvane so the update can install.";
constexpr char16_t kExitAtStartup[] = u"Updating will require the program to exit so the update can be installed.";

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
    file = env.recordDownload(key);
    env.state()->setMainWindow(&mainWindow);
    setAllDocumentsSavedCheck([this](const AppOwnedList*) { return allSaved; });
  }
  void TearDown() override { setAllDocumentsSavedCheck({}); }

  bool fileExitPosted() const {
    return env.application->engineState->commandQueue.findString(u"-FileExit") != nullptr;
  }

  UpdateEnvironment env;
  TestKey key;
  fs::path file;
  QWidget mainWindow;
  ScriptedPresenter boxes;
  RecordingOpener opener;
  bool allSaved = true;
};

TEST_F(InstallTest, TheModesShowTheirOwnBoxes) {
  struct {
    unsigned mode;
    bool saved;
    const char16_t* caption;
    const char16_t* instruction;
    const char16_t* footer;
    bool deleteButton;
    bool owned;
  } cases[] = {
      {1, true, u"Download Complete", u"The update has been downloaded. Update now?", u"", false, true},
      {1, false, u"Download Complete", u"The update has been downloaded. Update now?", kExitByHand, false, true},
      {2, true, u"Update Now?", u"A previously downloaded update is waiting to be installed. Install it now?",
       kExitAtStartup, true, false},
      {4, true, u"Update Now?", u"A previously downloaded update is waiting to be installed. Install it now?", u"",
       true, true},
      {4, false, u"Update Now?", u"A previously downloaded update is waiting to be installed. Install it now?",
       kExitByHand, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.saved ? " saved" : " unsaved"));
    allSaved = c.saved;
    boxes.boxes.clear();
    boxes.answers = {mb::kIdNo};
    EXPECT_FALSE(installDownloadedUpdate(c.mode));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const ScriptedBox& box = boxes.boxes[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.instruction, c.instruction);
    EXPECT_EQ(box.content, u"");
    EXPECT_EQ(box.type, mb::kQuestionBox);
    EXPECT_EQ(box.footer, c.footer);
    if (!box.footer.empty()) EXPECT_EQ(box.footerIcon, MessageBoxRequest::kFooterInformation);
    EXPECT_EQ(box.buttons, c.deleteButton ? std::vector<std::u16string>{u"Delete Update"}
                                          : std::vector<std::u16string>{});
    EXPECT_EQ(box.owner, c.owned ? &mainWindow : nullptr);
    // No leaves the download recorded for the next offer.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(env.state()->autoUpdate->flags, AutoUpdateRecord::kDownloaded);
  }
  EXPECT_TRUE(opener.urls.empty());
  EXPECT_FALSE(fileExitPosted());
}

TEST_F(InstallTest, YesHandsThePackageToTheDesktopAndEndsOnlyWhenThatIsSafe) {
  struct {
    unsigned mode;
    bool saved;
    bool exits;
  } cases[] = {{4, false, false}, {4, true, true}, {1, true, true}, {2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.saved ? " saved" : " unsaved"));
    allSaved = c.saved;
    opener.urls.clear();
    env.application->engineState->commandQueue.clear();
    boxes.answers = {mb::kIdYes};
    EXPECT_TRUE(installDownloadedUpdate(c.mode));
    ASSERT_EQ(opener.urls.size(), 1u);
    const std::string path = file.string();
    EXPECT_EQ(opener.urls[0], u"file://" + std::u16string(path.begin(), path.end()));
    EXPECT_EQ(fileExitPosted(), c.exits);
    // The record and the values stay: the next start finds the installed version and forgets them.
    EXPECT_TRUE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  }
}

TEST_F(InstallTest, ARefusedHandOverIsReportedAndEndsNothing) {
  opener.accept = false;
  boxes.answers = {mb::kIdYes};
  EXPECT_FALSE(installDownloadedUpdate(4));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Update Not Installed");
  EXPECT_EQ(boxes.boxes[1].type, mb::kErrorBox);
  EXPECT_FALSE(fileExitPosted());
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(InstallTest, DeleteUpdateForgetsThePackage) {
  boxes.answers = {mb::kIdFirstCustom};
  EXPECT_FALSE(installDownloadedUpdate(2));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + ".sig"));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateVersion"));
  EXPECT_EQ(env.state()->autoUpdate->flags, 0u);
  EXPECT_EQ(env.state()->autoUpdate->downloadPath.length, 0u);
  EXPECT_FALSE(isUpdateReadyToInstall(env.state()->autoUpdate));
  EXPECT_TRUE(opener.urls.empty());
}

TEST_F(InstallTest, APackageChangedOnDiskIsNeverOffered) {
  writeFileBytes(file, "tampered");
  EXPECT_FALSE(installDownloadedUpdate(4));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
  EXPECT_TRUE(opener.urls.empty());
}

TEST_F(InstallTest, WithoutAKeyNothingIsInstalledAndTheUserIsTold) {
  UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, "");
  EXPECT_FALSE(installDownloadedUpdate(2));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Update Not Installed");
  EXPECT_NE(boxes.boxes[0].content.find(u"UpdatePublicKey"), std::u16string::npos);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(opener.urls.empty());
}

TEST_F(InstallTest, NoRecordOrNoDownloadOffersNothing) {
  env.state()->autoUpdate->flags = AutoUpdateRecord::kDownloadStarted;
  EXPECT_FALSE(installDownloadedUpdate(4));
  delete env.state()->autoUpdate;
  env.state()->autoUpdate = nullptr;
  EXPECT_FALSE(installDownloadedUpdate(4));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Start-up offers a package recorded in an earlier run through the update-check state.
TEST(InstallAtStartup, ACheckedPackageIsOfferedAndOneOutsideTheFolderIsDropped) {
  setInstanceHandover([] { return false; });
  setEngineWindowsOpenCheck([] { return false; });
  {
    UpdateEnvironment env;
    TestKey key;
    UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
    const fs::path file = env.recordDownload(key);
    delete env.state()->autoUpdate;  // a new run knows only the settings values
    env.state()->autoUpdate = nullptr;
    ScriptedPresenter boxes;
    boxes.answers = {mb::kIdYes};
    RecordingOpener opener;
    bool quit = false;
    EXPECT_EQ(runStartup(&quit), kStartupUpdateInstallerStarted);
    EXPECT_TRUE(quit);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Update Now?");
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_FALSE(env.application->engineState->commandQueue.findString(u"-FileExit"));
  }
  {
    UpdateEnvironment env;
    TestKey key;
    UpdateEnvironment::setRootValue(kUpdatePublicKeyValue, key.publicBase64());
    TempDir elsewhere;
    const fs::path outside = elsewhere / "orvane_18.5_amd64.deb";
    writeFileBytes(outside, "package");
    writeFileBytes(outside.string() + ".sig", key.sign("package"));
    UpdateEnvironment::setRootValue(u"AutoUpdateFilename", outside.string());
    UpdateEnvironment::setRootInteger(u"AutoUpdateVersion", 180500);
    ScriptedPresenter boxes;
    bool quit = true;
    EXPECT_EQ(runStartup(&quit), kStartupNormal);
    EXPECT_FALSE(quit);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateFilename"));
    EXPECT_FALSE(UpdateEnvironment::rootValueExists(u"AutoUpdateVersion"));
  }
  setInstanceHandover({});
  setEngineWindowsOpenCheck({});
}

}  // namespace
}  // namespace orvane::test
