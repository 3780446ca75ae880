#include "app/debuglog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  fs::path logPath() const { return xdg.root() / "XDG_STATE_HOME" / "orvane" / "QELDebugLog.txt"; }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
};

TEST_F(DebugLogTest, LinesOfSuccessiveRunsFollowEachOtherInTheAnsiCodePage) {
  {
    EditorApplication first(&editorApplication);
    const std::u16string path = getDebugLogPath(&first);
    EXPECT_EQ(fs::path(std::string(path.begin(), path.end())), logPath());
    writeDebugLog(&first, u"-debuglog option used to enable debug logging");
    writeDebugLog(&first, u"caf\u00e9 \u20ac \u4e2d");
  }
  {
    EditorApplication second(&editorApplication);
    writeDebugLog(&second, u"setSplashStatus(): Running...");
  }
  EXPECT_EQ(readFileBytes(logPath()),
            "-debuglog option used to enable debug logging\r\n"
            "caf\xe9 \x80 ?\r\n"
            "setSplashStatus(): Running...\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(logPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::status(logPath().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DebugLogTest, ALinkPlantedAtThePathReceivesNothing) {
  fs::create_directories(logPath().parent_path());
  const fs::path target = xdg.root() / "victim.txt";
  writeFileBytes(target, "original");
  fs::create_symlink(target, logPath());
  EditorApplication app(&editorApplication);
  writeDebugLog(&app, u"line");
  EXPECT_EQ(readFileBytes(target), "original");
}

TEST_F(DebugLogTest, WithoutAStateFolderThePathIsEmptyAndNothingIsWritten) {
  ::unsetenv("XDG_STATE_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("HOME");
  EditorApplication app(&editorApplication);
  app.flags |= EditorApplication::kDebugLogOn;
  EXPECT_EQ(std::u16string(getDebugLogPath(&app)), u"");
  writeDebugLog(&app, u"nothing");
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
  // No log file anywhere: not under the test's folders, not relative to the working folder.
  std::vector<fs::path> written;
  for (const fs::path& root : {xdg.root(), fs::current_path()})
    for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
      if (entry.path().filename() == "QELDebugLog.txt") written.push_back(entry.path());
  EXPECT_TRUE(written.empty()) << written.front();
  EXPECT_EQ(std::u16string(getPlatformName()), u"Linux");
}

TEST_F(DebugLogTest, AMessageBoxIsLoggedOnOneLineWhileTheLogIsOn) {
  EditorApplication app(&editorApplication);
  showMessageBox(nullptr, u"first\nsecond\r\nthird", u"Orvane: Test", 0, u"Failed!", nullptr);
  EXPECT_FALSE(fs::exists(logPath()));  // the log is off
  app.flags |= EditorApplication::kDebugLogOn;
  showMessageBox(nullptr, u"first\nsecond\r\nthird", u"Orvane: Test", 0, u"Failed!", nullptr);
  showMessageBox(nullptr, nullptr, u"Orvane: Test", 0, nullptr, nullptr);
  EXPECT_EQ(readFileBytes(logPath()),
            "QZTaskDialogMBW(): Failed! : firstsecondthird\r\n"
            "QZTaskDialogMBW():  : \r\n");
  EXPECT_EQ(presenter.boxes.size(), 3u);
}

}  // namespace
}  // namespace orvane::test
