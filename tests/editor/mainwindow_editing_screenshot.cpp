// The editing commands in the real program: an HTML page opened from the command line gets two
// numbered bookmarks with Ctrl+Shift+digit (drawn in the bookmark gutter), a fold, and a tool's
// major change; the Edit menu then offers "Undo " and the tool's name; Ctrl+Z asks about it,
// Ctrl+V pastes, and the Edit menu's Goto Bookmark item moves the caret. No shortcut is bound twice.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <vector>
#include <string>

#include <Qsci/qsciscintillabase.h>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/edit/editcommands.h"
#include "editor/editingcommands.h"
#include "editor/mainwindow.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

QImage windowWithMenus(QWidget* window, std::initializer_list<QMenu*> menus) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  for (QMenu* menu : menus) {
    if (!menu->isVisible()) continue;
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(at, menu->grab());
  }
  return image;
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  target->setFocus();
  QTest::keyClick(target, Qt::Key(key), modifiers);
  QApplication::processEvents();
}

TEST(MainWindowEditingScreenshot, BookmarksAFoldAndAToolsUndoInTheRealWindow) {
  ScopedXdgHome home;
  TempDir dir;
  const std::filesystem::path page = dir.path() / "page.html";
  writeFileBytes(page,
                 "<!DOCTYPE html>\n<html>\n<head>\n<title>Bookmarks</title>\n</head>\n<body>\n"
                 "<div class=\"intro\">\n<p>First paragraph.</p>\n<p>Second paragraph.</p>\n</div>\n"
                 "<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<p>Last words.</p>\n</body>\n</html>\n");
  runRealProgram(
      {page.string()},
      [&](MainWindow* window, RecordingPresenter& boxes) {
        processDeferredCommands();
        // No tip window takes the focus while keys are pressed.
        appSettings()->TipFlags = 0;
        window->resize(1100, 720);
        ASSERT_TRUE(waitForKeyboardIn(window));
        EditorSettings* settings = appSettings();
        settings->Flags4 |= EditorSettings::kBookmarkGutter | EditorSettings::kFoldBar;
        settings->Flags40 |= EditorSettings::kLineNumbers;
        window->applyViewSettings(4);
        Document* document = window->currentDocument();
        ASSERT_NE(document, nullptr);
        EditView* view = window->primaryView;
        ASSERT_EQ(view->editDocument(), document->editDocument);

        // The first idle passes (which make the bookmark items) have run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (window->idleTasks->idlePassCount < 3 && std::chrono::steady_clock::now() < end)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(window->editCommands().EditGotoBookmark->actions().size(), 10);

        // The keys of these commands are each bound to one item.
        std::vector<QKeySequence> keys = {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y),
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                          QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::Key_F10)};
        for (int n = 0; n <= 9; ++n) {
          keys.emplace_back(Qt::CTRL | Qt::Key(Qt::Key_0 + n));
          keys.emplace_back(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + n));
        }
        for (const QKeySequence& key : keys) {
          int bound = 0;
          for (QAction* item : window->findChildren<QAction*>())
            if (item->shortcut() == key) ++bound;
          EXPECT_EQ(bound, 1) << key.toString().toStdString();
        }

        // Bookmarks 3 and 7 with their keys.
        view->setCursorPosition(7, 3);
        press(view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        view->setCursorPosition(11, 0);
        press(view, Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(document->editDocument->send(QsciScintillaBase::SCI_MARKERGET, 7) & (1 << (kBookmarkFirstMarker + 3)));
        // The list folded.
        view->setCursorPosition(12, 0);
        window->findChild<QAction*>(QStringLiteral("EditFoldFoldCurrentTop"))->trigger();
        EXPECT_FALSE(view->SendScintilla(QsciScintillaBase::SCI_GETFOLDEXPANDED, 10UL));

        // Ctrl+V pastes at the caret.
        QGuiApplication::clipboard()->setText(QStringLiteral("<!-- pasted -->"));
        view->setCursorPosition(14, 0);
        press(view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(document->editDocument->lineText(14).rfind(u"<!-- pasted -->", 0), 0u);

        // The Edit menu's Goto Bookmark 3 moves the caret back to it.
        window->editCommands().EditGotoBookmark->popup(QPoint(0, 0));
        emit window->editCommands().EditGotoBookmark->aboutToShow();
        QAction* goto3 = nullptr;
        for (QAction* item : window->editCommands().EditGotoBookmark->actions())
          if (item->data().toInt() == 3) goto3 = item;
        window->editCommands().EditGotoBookmark->hide();
        ASSERT_NE(goto3, nullptr);
        EXPECT_TRUE(goto3->isEnabled());
        goto3->trigger();
        int line = 0, column = 0;
        view->getCursorPosition(&line, &column);
        EXPECT_EQ(line, 7);
        EXPECT_EQ(column, 3);

        // A tool's major change, as the text tools leave it.
        auto* next = new Document(nullptr);
        next->assignFrom(document, 7);
        next->editDocument->setText(document->editDocument->text());
        next->editDocument->clearUndo();
        next->setMajorChangeUndoCopy(document, u"Lowercase");
        AppOwnedList* documents = appEngineState()->openDocuments;
        for (uint32_t i = 0; i < documents->inarray; ++i)
          if (documents->items[i] == document) documents->items[i] = next;
        DocumentTabs::updateForDocumentChange(appEngineState()->tabSets, next, document, documents, 8);
        next->markSaved(false);
        window->selectTabWithIndex(nullptr, -1, 0);
        setNumberedBookmark(next->editDocument, 3, 120);
        setNumberedBookmark(next->editDocument, 7, 16);
        view->setFocus();
        QApplication::processEvents();
        view->setCursorPosition(12, 0);
        window->findChild<QAction*>(QStringLiteral("EditFoldFoldCurrentTop"))->trigger();

        // The Edit menu names the tool.
        QMenuBar* bar = window->menuBar();
        const QRect editItem = bar->actionGeometry(window->EditMenu->menuAction());
        window->EditMenu->popup(bar->mapToGlobal(editItem.bottomLeft()));
        QApplication::processEvents();
        EXPECT_EQ(window->editCommands().EditUndoLastMajorChange->text(), QStringLiteral("Undo Lowercase"));
        EXPECT_TRUE(window->editCommands().EditUndoLastMajorChange->isEnabled());
        EXPECT_FALSE(saveScreenshotImage(windowWithMenus(window, {window->EditMenu}), "edit-menu-undo-tool").empty());
        window->EditMenu->hide();
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(window, "editor-bookmarks-and-fold").empty());

        // Ctrl+Z with nothing of the view's own to undo asks about the tool; No keeps it.
        boxes.answer = 7;
        // The idle pass takes the swapped document in: Undo is enabled by the tool's copy.
        QAction* undoItem = window->findChild<QAction*>(QStringLiteral("EditUndo"));
        ASSERT_NE(undoItem, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return undoItem->isEnabled(); }, 300000))
            << "the idle pass never enabled Undo for the tool's copy";
        press(view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().content, u"Are you sure you want to undo \"Lowercase\"?");
        EXPECT_EQ(window->currentDocument(), next);
        // Ctrl+Z undoes the paste first when the view has it.
        boxes.boxes.clear();
        next->editDocument->insert(0, u"x");
        press(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(next->editDocument->lineText(0), u"<!DOCTYPE html>");
        boxes.boxes.clear();
        next->editDocument->setModified(false);
        document->editDocument->setModified(false);
      },
      [](const PresentedBox& box) { return box.caption == u"Orvane: Undo?"; });
}

}  // namespace
}  // namespace orvane::test
