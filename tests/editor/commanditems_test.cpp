// Every command item of the started main window (menu bar, toolbars, pop-up menus) has a handler;
// both Special Symbols items are enabled and show the symbols; the editor pop-up's Sort Lines sorts
// the active view's selection; dropped files open as documents.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QSet>
#include <QToolBar>
#include <QWidgetAction>

#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/commanditems.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// The command items a user reaches: those of every menu, menu bar and toolbar of the window.
std::vector<QAction*> commandItems(QWidget* window) {
  QSet<QAction*> seen;
  std::vector<QAction*> items;
  auto take = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      // Submenus open, and a widget on a toolbar carries its own handler.
      if (action->isSeparator() || action->menu() || qobject_cast<QWidgetAction*>(action) || seen.contains(action))
        continue;
      seen.insert(action);
      items.push_back(action);
    }
  };
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) take(bar->actions());
  for (QToolBar* bar : window->findChildren<QToolBar*>()) take(bar->actions());
  for (QMenu* menu : window->findChildren<QMenu*>()) take(menu->actions());
  return items;
}

std::string describe(const QAction* action) {
  return action->objectName().toStdString() + " \"" + action->text().toStdString() + "\"";
}

class CommandItemsTest : public StartedWindowSuite<MainWindow> {};

TEST_F(CommandItemsTest, EveryCommandHasAHandler) {
  const std::vector<QAction*> items = commandItems(window);
  ASSERT_GT(items.size(), 100u);
  std::string dead;
  for (QAction* action : items) {
    // The interface refresh enables items by the document's state: a disabled item without a
    // handler is dead all the same.
    if (!hasHandler(action)) dead += "\n  " + describe(action);
  }
  EXPECT_TRUE(dead.empty()) << "without a handler:" << dead;
}

// Nothing the window shows waits for later work: the interface refresh and the pop-up leave the
// Special Symbols items enabled, and each of them shows and hides the document views' symbols.
TEST_F(CommandItemsTest, TheSpecialSymbolsItemsAreEnabledAndToggleTheSymbols) {
  window->updateInterface(-1);
  window->EditorPopupMenu->aboutToShow();
  EditorSettings* settings = appSettings();
  for (const char* name : {"ViewSpecialSymbols", "ViewSymbolsBtn"}) {
    SCOPED_TRACE(name);
    QAction* item = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isCheckable());
    const bool before = settings->Flags2V45 & EditorSettings::kSymbolsButton;
    for (bool expected : {!before, before}) {
      item->trigger();
      EXPECT_EQ(bool(settings->Flags2V45 & EditorSettings::kSymbolsButton), expected);
      for (EditView* view : {window->primaryView, window->secondaryView}) {
        EXPECT_EQ(view->whitespaceVisibility(), expected ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        EXPECT_EQ(view->eolVisibility(), expected);
      }
      EXPECT_EQ(window->viewCommands().ViewSymbolsBtn->isChecked(), expected);
    }
  }
}

TEST_F(CommandItemsTest, ThePopupsSortLinesSortsTheActiveViewsSelection) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"x";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  Document* document = request.newDocument;
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->editDocument, nullptr);
  EditView* view = window->primaryView;
  ASSERT_EQ(view->editDocument(), document->editDocument);
  // Without case only the folded order is fixed: equal lines may come in any order.
  const struct {
    const char* item;
    const char* sorted;
    bool folded;
  } cases[] = {
      {"EditPopupSortLinesCaseAscending", "B\nB\na\nb\n", false},
      {"EditPopupSortLinesCaseDescending", "b\na\nB\nB\n", false},
      {"EditPopupSortLinesNoCaseAscending", "a\nb\nb\nb\n", true},
      {"EditPopupSortLinesNoCaseDescending", "b\nb\nb\na\n", true},
  };
  for (const auto& c : cases) {
    document->editDocument->setText(u"b\nB\na\nB\n");
    view->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_LF);
    view->selectAll();
    auto* action = window->findChild<QAction*>(QString::fromLatin1(c.item));
    ASSERT_NE(action, nullptr) << c.item;
    ASSERT_TRUE(action->isEnabled()) << c.item;
    action->trigger();
    QString text = QString::fromStdU16String(document->editDocument->text());
    if (c.folded) text = text.toLower();
    EXPECT_EQ(text, QString::fromLatin1(c.sorted)) << c.item;
  }
  document->editDocument->setText(u"");
}

TEST_F(CommandItemsTest, FilesDroppedOnTheTextOpenAsDocuments) {
  RecordingPresenter boxes;
  const TempDir folder;
  const std::filesystem::path file = folder.path() / "dropped.html";
  writeFileBytes(file, "<p>dropped</p>");
  const uint32_t before = app->engineState->openDocuments->inarray;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  QWidget* target = window->primaryView->viewport();
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  ASSERT_EQ(app->engineState->openDocuments->inarray, before + 1);
  Document* opened = window->currentDocument();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->editDocument->lineText(0), u"<p>dropped</p>");
  EXPECT_EQ(opened->filePath.toU16String(), file.u16string());
}

}  // namespace
}  // namespace orvane::test
