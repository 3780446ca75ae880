// Screenshots of the started main window: the editor's pop-up menu opened on a web link (Copy Link
// and Open Link at its top), and the Tools menu with the engine text tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>

#include "app/editorsettings.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(EditCommandsScreenshot, EditorPopupOnALinkAndTheToolsMenu) {
  StartedWindow<MainWindow> started;
  RecordingPresenter boxes;  // the test set-up has no colour schemes: their box is answered here
  MainWindow* window = started.window;
  TempDir dir;
  const auto path = dir.path() / "links.html";
  writeFileBytes(path, "<!DOCTYPE html>\n<p>Read <a href='https://www.w3.org/TR/html51/'>the specification</a>.</p>\n");
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.u16string();
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  window->resize(1000, 640);
  window->show();
  QApplication::processEvents();
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setCursorPosition(1, 30);
  view->setFocus();
  QApplication::processEvents();

  QMenu* popup = window->EditorPopupMenu;
  popup->popup(view->mapToGlobal(QPoint(260, 40)));
  QApplication::processEvents();
  for (const char* name : {"EditorPopupCopyLink", "EditorPopupOpenLink"})
    EXPECT_TRUE(window->findChild<QAction*>(QString::fromLatin1(name))->isVisible()) << name;
  EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, popup), "editor-popup-on-link").empty());
  popup->hide();

  QMenu* tools = window->ToolsMenu;
  tools->popup(window->mapToGlobal(QPoint(200, 30)));
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, tools), "tools-menu-text-tools").empty());
  tools->hide();

  QMenu* file = window->FileMenu;
  file->popup(window->mapToGlobal(QPoint(10, 30)));
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, file), "file-menu-print").empty());
  file->hide();
  window->hide();
}

}  // namespace
}  // namespace orvane::test
