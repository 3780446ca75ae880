// The real program in a fresh home (no settings, no data folder, no "Documents" folder), as a new
// user meets it: Edit Configuration of an inserter not yet shown opens the inserter's file, copied
// from the one shipped beside the program; the window at rest after start-up no longer says it is
// finishing up; the save dialog starts in a folder that exists; and a save that fails says why in
// words, without an internal function name or error number.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/inserters.h"
#include "editor/files/filecommands.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// HOME pointed at an empty folder for the test's life, beside the XDG folders of ScopedXdgHome.
class ScopedHome {
 public:
  ScopedHome() {
    if (const char* v = std::getenv("HOME")) old_ = v;
    ::setenv("HOME", dir_.path().c_str(), 1);
  }
  ~ScopedHome() { ::setenv("HOME", old_.c_str(), 1); }
  const fs::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_;
};

void waitForStartUp() {
  QElapsedTimer waited;
  waited.start();
  while (!appEngineState()->startupFinished.load() && waited.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(appEngineState()->startupFinished.load());
  processDeferredCommands();
}

TEST(FreshHome, EditConfigurationOfAHiddenInserterOpensItsShippedFile) {
  ScopedHome home;
  ScopedXdgHome xdg;
  runRealProgram({}, [&](MainWindow* window, RecordingPresenter&) {
    waitForStartUp();
    const fs::path shipped = fs::canonical("/proc/self/exe").parent_path() / "Inserters";
    ASSERT_TRUE(fs::is_directory(shipped));
    struct Case {
      const char* item;
      const char* file;
      int32_t id;
    };
    for (const Case& c : {Case{"OptionsCSSInserterEdit", "cssinsertercfg.txt", 2},
                          Case{"OptionsPHPInserterEdit", "phpinsertercfg.txt", 0x1000}}) {
      SCOPED_TRACE(c.item);
      QAction* item = window->findChild<QAction*>(QString::fromLatin1(c.item));
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(fs::exists(shipped / c.file));
      const fs::path own = fs::path(editorApplication->userFolder.toU16String()) / c.file;
      EXPECT_FALSE(fs::exists(own));  // nothing has loaded it in this home yet
      {
        TextInserter* inserter = findInserterById(appEngineState()->inserters, c.id, 1);
        ASSERT_NE(inserter, nullptr);
      }
      item->trigger();
      Document* document = window->currentDocument();
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(fs::path(document->filePath.toU16String()), own);
      EXPECT_EQ(readFileBytes(own), readFileBytes(shipped / c.file));
      ASSERT_NE(document->editDocument, nullptr);
      EXPECT_GT(document->editDocument->linesCount(), 3);
    }
  }, {}, [](EntryServices& services) { installInserters(services.factories); });
}

// The start-up's progress text ("Finishing up...", which the status bar shows from the first idle
// pass) goes once the start-up stages are over: the window at rest does not say it is still
// starting.
TEST(FreshHome, TheWindowAtRestNoLongerSaysItIsFinishingUp) {
  ScopedHome home;
  ScopedXdgHome xdg;
  runRealProgram({}, [&](MainWindow* window, RecordingPresenter&) {
    QElapsedTimer waited;
    waited.start();
    while (window->idleTasks->idlePassCount < 10 && waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GE(window->idleTasks->idlePassCount, 10u) << "the start-up stages never ended";
    const QString shown = window->StatusTextStatusBarLabel->text();
    EXPECT_NE(shown, QStringLiteral("Finishing up..."));
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    // Plain, not the start-up's green.
    EXPECT_FALSE(window->StatusTextStatusBarLabel->font().bold());
    // A plain text shows at once: no hold of the start-up's text keeps it back.
    EXPECT_EQ(window->setStatusBarText(u"Ready for work.", 0), 1);
    EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Ready for work."));
    window->statusText().setLabelText(u"");
    EXPECT_FALSE(saveScreenshot(window, "fresh-home-window-at-rest").empty());
  });
}

TEST(FreshHome, TheSaveDialogStartsInAFolderThatExists) {
  ScopedHome home;
  ScopedXdgHome xdg;
  ASSERT_FALSE(fs::exists(home.path() / "Documents"));
  runRealProgram({}, [&](MainWindow* window, RecordingPresenter&) {
    waitForStartUp();
    EditorSettings* settings = appSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(fs::is_directory(fs::path(settings->LastOpenFileFolder.toU16String())));
    EXPECT_TRUE(fs::is_directory(fs::path(settings->LastSaveFileFolder.toU16String())));
    // A remembered folder that has gone since: the dialog starts in its nearest existing parent.
    const fs::path gone = home.path() / "projects" / "old" / "site";
    fs::create_directories(home.path() / "projects");
    settings->LastSaveFileFolder.setString(gone.u16string().c_str());
    window->fileCommands().newDocument();
    ASSERT_NE(window->currentDocument(), nullptr);
    window->primaryView->insert(QStringLiteral("<p>text</p>"));
    QString shownFolder;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      shownFolder = dialog->directory().absolutePath();
      dialog->reject();
    });
    window->findChild<QAction*>(QStringLiteral("FileSaveAs"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(fs::canonical(shownFolder.toStdString()), fs::canonical(home.path() / "projects"));
    window->currentDocument()->editDocument->setModified(false);
  });
}

TEST(FreshHome, AFailedSaveSaysWhyWithoutInternalNames) {
  ScopedHome home;
  ScopedXdgHome xdg;
  TempDir dir;
  fs::create_directories(dir / "site");
  writeFileBytes(dir / "site" / "page.html", "<p>one</p>\n");
  bool boxSeen = false;
  runRealProgram(
      {(dir / "site" / "page.html").string()},
      [&](MainWindow* window, RecordingPresenter& boxes) {
        waitForStartUp();
        Document* document = window->currentDocument();
        ASSERT_NE(document, nullptr);
        // The folder is replaced by a file of the same name: the save cannot create its file.
        fs::remove_all(dir / "site");
        writeFileBytes(dir / "site", "not a folder");
        window->primaryView->insert(QStringLiteral("<p>two</p>"));
        window->findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
        ASSERT_FALSE(boxes.boxes.empty());
        const PresentedBox& box = boxes.boxes.back();
        boxSeen = box.caption == u"Orvane: Error";
        EXPECT_NE(box.content.find(u"page.html"), std::u16string::npos);
        EXPECT_EQ(box.content.find(u"QZSaveToFile"), std::u16string::npos);
        EXPECT_EQ(box.content.find(u"2011072604"), std::u16string::npos);
        EXPECT_TRUE(document->editDocument->modified());  // the edit is kept
        document->editDocument->setModified(false);
      },
      [](const PresentedBox& box) { return box.caption == u"Orvane: Error"; });
  EXPECT_TRUE(boxSeen);
}

}  // namespace
}  // namespace orvane::test
