// A screenshot of the main window with a fixture page that carries a result of two messages and its
// text message export ("messageexport.txt") in front, after Save As was canceled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>

#include <filesystem>
#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class CancelingChooser : public FileChooser {
 public:
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override { return false; }
};

TEST(ExportsScreenshot, TextExportInFrontOfTheValidatedPage) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  installDocumentLayer();
  MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
    state->engineModule = reinterpret_cast<void*>(uintptr_t(0x1000));
    return 0;
  });
  {
    MainWindow window;
    destroySplashWindow();
    app->engineState->startupFinished = 1;
    window.windowTabs().fileChooser = std::make_unique<CancelingChooser>();
    window.resize(1000, 640);
    window.show();

    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = (sourceDir() / "tests/editor/fixtures/a.html").u16string();
    request.flags = 0x40;
    ASSERT_EQ(window.windowTabs().addNewFileTab(&request), 0);
    Document* page = request.newDocument;
    ASSERT_NE(page, nullptr);
    page->resultHandle = 7;
    const char16_t* texts[] = {u"<p> is not allowed here", u"missing \"alt\" attribute"};
    for (int i = 0; i < 2; ++i) {
      auto* record = new EditorMessageRecord;
      record->type = i == 0 ? 1 : 2;
      record->typeName.assign(i == 0 ? u"Error" : u"Warning");
      record->line = 5;
      record->character = 1 + 4 * i;
      record->text.setString(texts[i]);
      record->owner = page;
      page->messageStore->records.add(record);
    }
    page->messageStore->collected = true;
    page->messageStore->counts = std::make_unique<IntStoreW>();
    page->messageStore->counts->ensureCount(1, 0);
    (*page->messageStore->counts)[0] = 2;

    window.saveCommands().exportMessages(0x40);
    QApplication::processEvents();
    Document* front = window.currentDocument();
    ASSERT_NE(front, page);
    EXPECT_EQ(front->filePath.toU16String(), u"messageexport.txt");
    EXPECT_GT(front->editDocument->linesCount(), 4);
    EXPECT_EQ(window.primaryTabs->count(), 2);
    EXPECT_FALSE(saveScreenshot(&window, "text-export-in-front").empty());
    app->engineState->engineModule = nullptr;
  }
  MainWindow::setEngineLoaderForTesting({});
}

}  // namespace
}  // namespace orvane::test
