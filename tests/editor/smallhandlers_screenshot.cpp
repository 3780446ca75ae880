// Screenshots of the main window's small handlers: a document whose selected lines were indented
// with a tab each by the Tab key (Use Tab Character on), with the special symbols shown so that
// the tabs can be seen, and the View menu's Gutter Bars submenu with its All item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "app/editorsettings.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(SmallHandlersScreenshot, SelectedLinesIndentedWithATabEach) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  RecordingPresenter boxes;
  appSettings()->Flags40 |= EditorSettings::kUseTabCharacter;
  window->resize(1000, 640);
  window->show();
  QApplication::setActiveWindow(window);
  NewFileTabRequest request;
  request.text = u"<ul>\n<li>Apples</li>\n<li>Pears and plums</li>\n<li>Cherries</li>\n</ul>\n";
  static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
  EditView* view = window->primaryView;
  window->activeEditView_ = view;
  window->applyViewSettings(0);
  view->setWhitespaceVisibility(QsciScintilla::WsVisible);
  view->setFocus();
  view->setSelection(1, 0, 4, 0);
  settle();
  QTest::keyClick(view, Qt::Key_Tab);
  settle();
  EXPECT_EQ(view->editDocument()->text(),
            u"<ul>\n\t<li>Apples</li>\n\t<li>Pears and plums</li>\n\t<li>Cherries</li>\n</ul>\n");
  EXPECT_FALSE(saveScreenshot(window, "indent-selected-lines-with-tabs").empty());

  QMenu* editor = window->findChild<QMenu*>(QStringLiteral("ViewEditorSubmenu"));
  QMenu* bars = window->findChild<QMenu*>(QStringLiteral("ViewGutterBars"));
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(bars, nullptr);
  emit editor->aboutToShow();  // the Editor submenu sets the bars' check marks as it opens
  bars->popup(window->mapToGlobal(QPoint(300, 120)));
  settle();
  EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, bars), "gutter-bars-submenu").empty());
  bars->hide();
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
