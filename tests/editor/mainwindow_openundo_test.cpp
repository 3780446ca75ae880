// A document's history begins with the text it was opened with: through every way the main window
// opens a file (File > Open, a drop, the recent files list, a second start's hand-over, a reload)
// and a new document made with a text, Ctrl+Z as the first key leaves the text and the unmodified
// state alone, and Ctrl+S then writes the file's own bytes back. Keys are sent as the desktop sends
// them, to the started main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A page of 81 characters in UTF-8 with its mark: what Undo must not take away.
const std::string kPage =
    "\xEF\xBB\xBF<!DOCTYPE html>\n<title>caf\xC3\xA9</title>\n<p>The first paragraph \xE2\x80\x94 kept.</p>\n"
    "<p>two</p>\n";

// The open dialog answers with one file.
class OneFileChooser : public FileChooser {
 public:
  fs::path file;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    answer.files = {file.u16string()};
    return true;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override { return false; }
};

class OpenUndoTest : public StartedWindowSuite<MainWindow> {
 public:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
    appSettings()->Reopen.clear();
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    auto chooser = std::make_unique<OneFileChooser>();
    chooser_ = chooser.get();
    window->windowTabs().fileChooser = std::move(chooser);
    boxes.reset();
  }
  void TearDown() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().fileChooser = std::make_unique<FileChooser>();
  }

  Document* openedDocument(const fs::path& path) {
    return window->findOpenDocumentByPath(StrStoreW(path.u16string().c_str()), nullptr);
  }
  void press(int key, Qt::KeyboardModifiers modifiers) {
    EditView* view = window->primaryView;
    view->setFocus();
    QTest::keyClick(view, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  void dropOnView(const fs::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    QWidget* target = window->primaryView->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
  }
  Document* openByRequest(const fs::path& path) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = path.u16string();
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
  OneFileChooser* chooser_ = nullptr;
};

TEST_F(OpenUndoTest, UndoFirstLeavesTheOpenedTextAndSaveWritesItsBytes) {
  struct Case {
    const char* name;
    // Opens the file (its bytes are kPage) and answers the document in front; the bytes the file
    // holds afterwards (a reload reads a changed file).
    std::function<Document*(OpenUndoTest&, const fs::path&)> open;
    std::string bytesAfter = kPage;
  };
  const std::string changed = kPage + "<p>three, written by another program</p>\n";
  const Case cases[] = {
      {"File > Open",
       [](OpenUndoTest& t, const fs::path& p) {
         t.chooser_->file = p;
         window->fileCommands().FileOpen->trigger();
         return t.openedDocument(p);
       }},
      {"drop",
       [](OpenUndoTest& t, const fs::path& p) {
         t.dropOnView(p);
         return t.openedDocument(p);
       }},
      {"recent files list",
       [](OpenUndoTest& t, const fs::path& p) {
         window->rememberRecentFile(p.u16string().c_str(), 0);
         QAction* item = window->fileCommands().FileRecentFiles->actions().value(0);
         EXPECT_NE(item, nullptr);
         if (item) item->trigger();
         return t.openedDocument(p);
       }},
      {"second start's hand-over",
       [](OpenUndoTest& t, const fs::path& p) {
         RuntimeState::postCommand(app->engineState, p.u16string().c_str(), RuntimeState::kPostFromOutside);
         processDeferredCommands();
         return t.openedDocument(p);
       }},
      {"File > Reload after another program wrote the file",
       [changed](OpenUndoTest& t, const fs::path& p) {
         Document* document = t.openByRequest(p);
         writeFileBytes(p, changed);
         window->findChild<QAction*>(QStringLiteral("FileReload"))->trigger();
         return document;
       },
       changed},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / ("page" + std::to_string(++n) + ".html");
    writeFileBytes(path, kPage);
    Document* document = c.open(*this, path);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(window->currentDocument(), document);
    const std::u16string opened = document->editDocument->text();
    ASSERT_GT(opened.size(), 80u);
    EXPECT_FALSE(document->editDocument->canUndo());

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->editDocument->text(), opened);
    EXPECT_FALSE(document->editDocument->modified());

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFileBytes(path), c.bytesAfter);

    // The history begins there: an edit undoes back to the opened text, and no further.
    press(Qt::Key_X, Qt::NoModifier);
    EXPECT_TRUE(document->editDocument->modified());
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->editDocument->text(), opened);
    EXPECT_FALSE(document->editDocument->modified());
    window->CloseALLFiles(0x2 | 0x8);
  }
}

// A new document made with a text (a template's, the clipboard's) keeps that text through Undo.
TEST_F(OpenUndoTest, UndoFirstLeavesANewDocumentsText) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"<p>from the clipboard</p>\n";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  Document* document = request.newDocument;
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(window->currentDocument(), document);
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(document->editDocument->text(), u"<p>from the clipboard</p>\n");
  EXPECT_FALSE(document->editDocument->canUndo());
}

}  // namespace
}  // namespace orvane::test
