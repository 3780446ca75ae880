// Closing the main window: every way of closing it (the window's close event, File > Exit) runs
// the exit sequence, which asks about a modified document: Cancel keeps the window and the text, No
// exits without writing, Yes saves and exits. A normal exit writes the window's size, position and
// state, its toolbars and panes, and the view toggles, and a restart of the window brings them back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFontInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/editorapplication.h"
#include "app/editoroptionsdialogbase.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/splashwindow.h"
#include "app/treehelpers.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editoroptionsdialog.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/restartedwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSave = mb::kIdFirstCustom;           // "&Save"
constexpr int kDontSave = mb::kIdFirstCustom + 1;   // "Do&n't Save"

class MainWindowExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    started = std::make_unique<StartedWindow<MainWindow>>();
    setMessageBoxPresenter(&boxes);  // the start-up's own recorder has gone
    window = started->window;
    window->show();
    page = dir.path() / "page.html";
    writeFileBytes(page, "<p>one</p>\n<p>two</p>\n");
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = page.u16string();
    request.flags = 0x40;  // not validated
    ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    document = request.newDocument;
    ASSERT_NE(document, nullptr);
    // The user's edit: one more paragraph at the end.
    document->editDocument->insert(document->editDocument->charsCount(), u"<p>three</p>\n");
    ASSERT_TRUE(document->editDocument->modified());
  }
  void TearDown() override { started.reset(); }

  // The save questions among the boxes shown.
  int saveQuestions() const {
    int n = 0;
    for (const auto& box : boxes.boxes) n += box.caption == u"Orvane: Save Changes?";
    return n;
  }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
  std::unique_ptr<StartedWindow<MainWindow>> started;
  MainWindow* window = nullptr;
  Document* document = nullptr;
  fs::path page;
};

TEST_F(MainWindowExitTest, CancelKeepsTheWindowAndTheText) {
  boxes.reset({mb::kIdCancel});
  // The window manager's close (the close button, Alt+F4 handled by the desktop) is a close event.
  QCloseEvent event;
  QApplication::sendEvent(window, &event);
  EXPECT_FALSE(event.isAccepted());
  EXPECT_EQ(saveQuestions(), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(appEngineState()->shuttingDown.load());
  EXPECT_EQ(window->currentDocument(), document);
  EXPECT_TRUE(document->editDocument->modified());
  EXPECT_EQ(document->editDocument->text(), u"<p>one</p>\n<p>two</p>\n<p>three</p>\n");
  EXPECT_EQ(readFileBytes(page), "<p>one</p>\n<p>two</p>\n");

  // File > Exit asks the same way; Cancel again keeps everything.
  boxes.reset({mb::kIdCancel});
  ASSERT_NE(window->fileCommands().FileExit, nullptr);
  EXPECT_EQ(window->fileCommands().FileExit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
  EXPECT_EQ(window->FileMenu->actions().back(), window->fileCommands().FileExit);
  window->fileCommands().FileExit->trigger();
  EXPECT_EQ(saveQuestions(), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(document->editDocument->modified());
}

TEST_F(MainWindowExitTest, DontSaveExitsWithoutWriting) {
  boxes.reset({kDontSave});
  EXPECT_TRUE(window->close());
  EXPECT_EQ(saveQuestions(), 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(appEngineState()->shuttingDown.load());
  EXPECT_EQ(readFileBytes(page), "<p>one</p>\n<p>two</p>\n");
}

TEST_F(MainWindowExitTest, SaveWritesTheEditThenExits) {
  boxes.reset({kSave});
  window->fileCommands().exitProgram();
  EXPECT_EQ(saveQuestions(), 1);
  EXPECT_FALSE(window->isVisible());
  // Written with the file's own line breaks.
  EXPECT_EQ(readFileBytes(page), "<p>one</p>\n<p>two</p>\n<p>three</p>\n");
}

TEST_F(MainWindowExitTest, UnmodifiedDocumentsCloseWithoutAQuestion) {
  document->markSaved(true);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(saveQuestions(), 0);
  EXPECT_FALSE(window->isVisible());
}

// The layout a user leaves is there again after a normal exit and a new start.
TEST(MainWindowRestart, SizePositionToolbarsPanesAndTogglesComeBack) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  ScriptedPresenter boxes{mb::kIdOk};
  const QRect bounds(40, 30, 620, 460);  // on the offscreen platform's 800 x 600 screen
  {
    auto app = makeSettingsApplication();
    ASSERT_TRUE(loadEditorSettings());
    useFakeEngineModule();
    auto* window = new MainWindow;
    destroySplashWindow();
    app->engineState->startupFinished = 1;
    window->show();
    window->setGeometry(bounds);
    QApplication::processEvents();
    // The File toolbar off, the open-documents pane on, the results window off, the status bar off.
    window->viewCommands().toggleFileToolbar();
    EXPECT_FALSE(window->fileToolbar->isVisible());
    window->viewCommands().toggleOpenDocuments();
    const bool openPaneShown = window->openDocumentsDock->isVisible();
    const bool resultsShown = appSettings()->Flags40 & EditorSettings::kResultsWindow;
    window->validationCommands().toggleResultsWindow();
    EXPECT_NE(bool(appSettings()->Flags40 & EditorSettings::kResultsWindow), resultsShown);
    EXPECT_TRUE(window->close());
    app->engineState->engineModule = nullptr;
    delete window;
    MainWindow::setEngineLoaderForTesting({});

    // The new start reads what the exit wrote.
    auto again = makeSettingsApplication();
    ASSERT_TRUE(loadEditorSettings());
    useFakeEngineModule();
    auto* second = new MainWindow;
    destroySplashWindow();
    again->engineState->startupFinished = 1;
    second->show();
    QApplication::processEvents();
    EXPECT_EQ(second->geometry().size(), bounds.size());
    EXPECT_EQ(second->geometry().topLeft(), bounds.topLeft());
    EXPECT_FALSE(second->fileToolbar->isVisible());
    EXPECT_TRUE(second->mainToolbar->isVisible());
    EXPECT_EQ(second->openDocumentsDock->isVisible(), openPaneShown);
    EXPECT_NE(bool(appSettings()->Flags40 & EditorSettings::kResultsWindow), resultsShown);
    EXPECT_NE(second->ResultsPanel->isVisible(), resultsShown);
    again->engineState->engineModule = nullptr;
    delete second;
    MainWindow::setEngineLoaderForTesting({});
  }
}

// A font chosen in Editor Options is kept: OK writes it with the colour, the exit keeps it (the
// document's views draw with it, also while a scheme colours the document), and after a new start
// the editor uses it and the dialog names it.
TEST(MainWindowRestart, TheEditorFontChosenInEditorOptionsIsKept) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  ScriptedPresenter boxes{mb::kIdOk};
  installEditorOptionsDialog();
  TempDir dir;
  const fs::path page = dir.path() / "page.html";
  writeFileBytes(page, "<p>font</p>\n");
  const QFont chosen(QStringLiteral("DejaVu Serif"), 15);
  {
    std::unique_ptr<EditorApplication> app;
    MainWindow* window = startWindow(app, page);
    inEditorOptions(window, [&](EditorOptionsDialog* dialog) {
      dialog->services.chooseFont = [&](QWidget*, QFont& font) {
        font = chosen;
        return true;
      };
      dialog->services.chooseColor = [](QWidget*, QColor& color) {
        color = QColor(0x20, 0x40, 0x60);
        return true;
      };
      dialog->services.showTip = [](const char16_t*, uint32_t*, uint32_t) {};
      qobject_cast<QPushButton*>(dialog->control("ChangeFontBtn"))->click();
      qobject_cast<QPushButton*>(dialog->control("ChangeColorBtn"))->click();
      EXPECT_EQ(dialog->FontLabel->text(), QStringLiteral("Font: DejaVu Serif, 15pt"));
      dialog->OKBtn->click();
    });
    EXPECT_EQ(appEditorOptions()->EditorFont.name.toU16String(), u"DejaVu Serif");
    EXPECT_EQ(window->primaryView->editorFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(window->close());
    stopWindow(app, window);
  }
  std::unique_ptr<EditorApplication> app;
  MainWindow* window = startWindow(app, page);
  EXPECT_EQ(appEditorOptions()->EditorFont.name.toU16String(), u"DejaVu Serif");
  EXPECT_EQ(appEditorOptions()->EditorFont.size, 15);
  EXPECT_EQ(appEditorOptions()->EditorFontColor, 0x604020u);
  EXPECT_EQ(QFontInfo(window->primaryView->editorFont()).family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(window->primaryView->editorFont().pointSize(), 15);
  inEditorOptions(window, [](EditorOptionsDialog* dialog) {
    EXPECT_EQ(dialog->FontLabel->text(), QStringLiteral("Font: DejaVu Serif, 15pt"));
  });
  EXPECT_TRUE(window->close());
  stopWindow(app, window);
  setEditorOptionsDialogFactory({});
}

}  // namespace
}  // namespace orvane::test
