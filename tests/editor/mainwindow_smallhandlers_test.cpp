// The read-only guard and the small handlers in the started main window: the guard over real views
// and a memo, the routing of Tab and the indent commands (as a table, then with keys in a document
// view), the word-wrap, wrap-at-margin and gutter toggles from their menu items, the bad-links
// filter, and the results views' copy and Enter keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editorviewsettings.h"
#include "editor/indentcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/results/resultscommands.h"
#include "editor/statusbar/statustext.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

using C = IndentCommand;
using A = IndentAction;

TEST(IndentRouting, CommandSelectionUseTabSmartAndShift) {
  struct Row {
    C command;
    bool selection, useTab, smart, shift;
    A action;
  };
  const Row rows[] = {
      // Without a selection every command is the view's own.
      {C::Tab, false, true, true, true, A::ViewOwn},
      {C::Unindent, false, false, false, false, A::ViewOwn},
      {C::Other, true, true, true, true, A::ViewOwn},
      // Use Tab Character: a tab before each line, with Shift too, for all four indent commands.
      {C::Tab, true, true, false, false, A::TabEachLine},
      {C::Tab, true, true, true, true, A::TabEachLine},
      {C::Indent, true, true, false, true, A::TabEachLine},
      {C::IndentToPrevious, true, true, true, false, A::TabEachLine},
      {C::TabOrIndent, true, true, false, false, A::TabEachLine},
      // Without it: indent, to the previous level with Smart, Shift turning it into an unindent.
      {C::Tab, true, false, false, false, A::Indent},
      {C::Tab, true, false, true, false, A::IndentToPrevious},
      {C::TabOrIndent, true, false, false, true, A::Unindent},
      {C::Indent, true, false, true, true, A::UnindentToPrevious},
      {C::IndentToPrevious, true, false, false, false, A::Indent},
      // Unindent commands follow Smart alone; Use Tab Character does not apply to them.
      {C::Unindent, true, true, true, false, A::UnindentToPrevious},
      {C::UnindentToPrevious, true, false, false, true, A::Unindent},
      {C::Unindent, true, false, false, false, A::Unindent},
  };
  for (const Row& row : rows)
    EXPECT_EQ(routeIndentCommand(row.command, row.selection, row.useTab, row.smart, row.shift), row.action)
        << int(row.command) << " sel " << row.selection << " tab " << row.useTab << " smart " << row.smart
        << " shift " << row.shift;
}

class HandlersWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  std::vector<std::pair<QObject*, int>> jumps;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text, flags);
    return MainWindow::setStatusBarText(text, flags);
  }
  void jumpToMessageFromView(QObject* sender, int flags) override {
    jumps.emplace_back(sender, flags);
    MainWindow::jumpToMessageFromView(sender, flags);
  }
};

class SmallHandlersTest : public StartedWindowSuite<HandlersWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->statusTexts.clear();
    window->jumps.clear();
    StatusText::setBeepForTesting([this] { ++beeps; });
    MainWindow::setTipPresenterForTesting([](const char16_t*, uint32_t*, uint32_t) { return true; });
    StatusText::resetHoldForTesting();
    settings = appSettings();
    settings->TipFlags = 0;  // no did-you-know tip takes the focus
    savedFlags40 = settings->Flags40;
    savedFlags4 = settings->Flags4;
  }
  void TearDown() override {
    StatusText::setBeepForTesting({});
    MainWindow::setTipPresenterForTesting({});
    settings->Flags40 = savedFlags40;
    settings->Flags4 = savedFlags4;
    app->engineState->startupFinished = 1;
    window->applyViewSettings(0);
  }
  EditView* open(const char16_t* text) {
    NewFileTabRequest request;
    request.text = text;
    request.flags = 0x40;
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
    window->activeEditView_ = window->primaryView;
    EditView* view = window->primaryView;
    view->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_CRLF);
    view->editDocument()->clearUndo();
    return view;
  }
  std::u16string text() { return window->primaryView->editDocument()->text(); }
  QAction* item(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  bool said(const std::u16string& text) {
    for (const auto& [shown, flags] : window->statusTexts)
      if (shown == text) return true;
    return false;
  }
  // Selects whole lines first to last (counted from 0).
  static void selectLines(EditView* view, int first, int last) {
    view->setSelection(first, 0, last + 1, 0);
  }

  EditorSettings* settings = nullptr;
  uint32_t savedFlags40 = 0;
  uint32_t savedFlags4 = 0;
  int beeps = 0;
};

// ---- The read-only guard ----

TEST_F(SmallHandlersTest, TheGuardOverViewsAndAMemo) {
  EditView* active = open(u"writable");
  EditView* other = window->structurePageView;  // a read-only results view
  ASSERT_TRUE(other->viewReadOnly());
  QPlainTextEdit memo;
  window->show();
  QApplication::setActiveWindow(window);
  // An idle pass that finds the document's line count new takes it in and focuses the active view;
  // run it now, so that no pass the timer starts later moves the focus in the middle of the rows.
  Document* document = window->currentDocument();
  ASSERT_NE(document, nullptr);
  window->MainPageControl->setFocus();
  for (int pass = 0; pass < 5 && document->layoutLineCount != document->editDocument->linesCount(); ++pass)
    window->idlePass().run();
  struct Row {
    const char* name;
    QWidget* control;
    int flags;
    bool activeReadOnly;
    int result;
    QWidget* after;
    bool focused;  // the active view took the focus
    bool refused;  // the text and a beep
  };
  const Row rows[] = {
      {"writable view", active, 0, false, 1, active, false, false},
      {"writable memo", &memo, 0, false, 1, &memo, false, false},
      {"read-only other view", other, 0, false, 1, active, true, false},
      {"read-only other view, focus kept", other, 0x1, false, 1, active, false, false},
      {"read-only active view", active, 0, true, 0, active, false, true},
      {"read-only other and active views", other, 0, true, 0, active, true, true},
      {"read-only active view, quietly", active, WindowFrame::kRefuseQuietly, true, 0, active, false, false},
      {"none", nullptr, 0, false, 0, nullptr, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    memo.setReadOnly(false);
    active->setViewReadOnly(row.activeReadOnly);
    window->statusTexts.clear();
    beeps = 0;
    StatusText::resetHoldForTesting();
    window->MainPageControl->setFocus();
    QApplication::processEvents();
    QWidget* control = row.control;
    EXPECT_EQ(window->refuseIfReadOnly(&control, row.flags), row.result);
    EXPECT_EQ(control, row.after);
    EXPECT_EQ(QApplication::focusWidget() == active, row.focused) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(said(u"Cannot do this with a read-only document or view."), row.refused);
    EXPECT_EQ(beeps, row.refused ? 1 : 0);
  }
  active->setViewReadOnly(false);
  // A read-only memo is replaced by the active view; with no active view nothing stands in.
  memo.setReadOnly(true);
  QWidget* control = &memo;
  EXPECT_EQ(window->refuseIfReadOnly(&control, 0x1), 1);
  EXPECT_EQ(control, active);
  window->activeEditView_ = nullptr;
  control = &memo;
  window->statusTexts.clear();
  EXPECT_EQ(window->refuseIfReadOnly(&control, 0x1), 0);
  EXPECT_EQ(control, nullptr);
  EXPECT_TRUE(window->statusTexts.empty());
  window->activeEditView_ = window->primaryView;
  // A document opened read-only makes its view read-only for the guard.
  active->editDocument()->setReadOnly(true);
  control = active;
  EXPECT_EQ(window->refuseIfReadOnly(&control, WindowFrame::kRefuseQuietly), 0);
  active->editDocument()->setReadOnly(false);
  window->hide();
}

// ---- Tab and the indent commands in a document view ----

TEST_F(SmallHandlersTest, TabOverSelectedLinesWithUseTabPutsATabBeforeEachAsOneUndo) {
  settings->Flags40 |= EditorSettings::kUseTabCharacter;
  window->applyViewSettings(0);
  window->show();
  QApplication::setActiveWindow(window);
  for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    SCOPED_TRACE(int(modifiers));
    EditView* view = open(u"<ul>\n<li>one</li>\n<li>two</li>\n<li>three</li>\n</ul>\n");
    view->setFocus();
    selectLines(view, 1, 3);
    QTest::keyClick(view, Qt::Key_Tab, modifiers);
    EXPECT_EQ(text(), u"<ul>\n\t<li>one</li>\n\t<li>two</li>\n\t<li>three</li>\n</ul>\n");
    view->undo();
    EXPECT_EQ(text(), u"<ul>\n<li>one</li>\n<li>two</li>\n<li>three</li>\n</ul>\n");
  }
  window->hide();
}

TEST_F(SmallHandlersTest, ShiftTabWithoutUseTabUnindentsToThePreviousLevelWithSmartIndent) {
  settings->Flags40 &= ~EditorSettings::kUseTabCharacter;
  window->applyViewSettings(0);
  window->show();
  QApplication::setActiveWindow(window);
  for (bool smart : {false, true}) {
    SCOPED_TRACE(smart);
    if (smart)
      settings->Flags4 |= EditorSettings::kSmartIndent;
    else
      settings->Flags4 &= ~EditorSettings::kSmartIndent;
    EditView* view = open(u"  a\n            b\n            c\n");
    view->setFocus();
    window->idlePass().run();
    const long step = view->SendScintilla(QsciScintillaBase::SCI_GETINDENT) > 0
                          ? view->SendScintilla(QsciScintillaBase::SCI_GETINDENT)
                          : view->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH);
    selectLines(view, 1, 2);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    const long expected = smart ? 2 : 12 - step;
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTATION, 1), expected);
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTATION, 2), expected);
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTATION, 0), 2);
  }
  window->hide();
}

TEST_F(SmallHandlersTest, TabWithoutASelectionIsTheViewsOwn) {
  settings->Flags40 |= EditorSettings::kUseTabCharacter;
  window->applyViewSettings(0);
  EditView* view = open(u"ab\ncd\n");
  view->setCursorPosition(0, 1);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_FALSE(window->viewBeforeCommand(view, &tab));
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_EQ(text(), u"a\tb\ncd\n");
  EXPECT_TRUE(window->statusTexts.empty() || !said(u"1 out of 1 line affected."));
}

// ---- The toggles ----

TEST_F(SmallHandlersTest, WrapAtTheMarginTurnsWordWrapOnToo) {
  open(u"text");
  settings->Flags40 &= ~(EditorSettings::kWordWrap | EditorSettings::kWrapAtMargin);
  item("OptionsWrapAtMargin")->trigger();
  EXPECT_TRUE(settings->Flags40 & EditorSettings::kWrapAtMargin);
  EXPECT_TRUE(settings->Flags40 & EditorSettings::kWordWrap);
  EXPECT_TRUE(said(u"Turning on word wrap too."));
  EXPECT_EQ(viewWrapMode(window->primaryView), ViewWrapMode::WrapToRuler);
  emit window->findChild<QMenu*>(QStringLiteral("ViewEditorSubmenu"))->aboutToShow();
  EXPECT_TRUE(item("ViewWordWrap")->isChecked());
  EXPECT_TRUE(item("ViewWordWrapAtMargin")->isChecked());
  // Off again: word wrap stays, now at the window's edge.
  window->statusTexts.clear();
  item("ViewWordWrapAtMargin")->trigger();
  EXPECT_FALSE(settings->Flags40 & EditorSettings::kWrapAtMargin);
  EXPECT_TRUE(settings->Flags40 & EditorSettings::kWordWrap);
  EXPECT_EQ(viewWrapMode(window->primaryView), ViewWrapMode::WrapToWindow);
  // On with word wrap on: no text.
  item("OptionsWrapAtMargin")->trigger();
  EXPECT_FALSE(said(u"Turning on word wrap too."));
  // The word-wrap items and the toolbar button toggle word wrap alone.
  for (const char* name : {"OptionsWordWrap", "ViewWordWrap", "OptionsWordWrapBtn"}) {
    SCOPED_TRACE(name);
    const bool was = settings->Flags40 & EditorSettings::kWordWrap;
    ASSERT_TRUE(item(name)->isEnabled());
    item(name)->trigger();
    EXPECT_EQ(bool(settings->Flags40 & EditorSettings::kWordWrap), !was);
    EXPECT_TRUE(settings->Flags40 & EditorSettings::kWrapAtMargin);
    EXPECT_EQ(item("OptionsWordWrapBtn")->isChecked(), !was);
  }
}

TEST_F(SmallHandlersTest, BeforeStartUpTheWrapTogglesDoNothingTheGutterBarsActAnyway) {
  settings->Flags40 &= ~(EditorSettings::kWordWrap | EditorSettings::kWrapAtMargin | 0x80u);
  settings->Flags4 &= ~(EditorSettings::kFoldBar | EditorSettings::kBookmarkGutter);
  const uint32_t gutter = settings->Flags40 & EditorSettings::kGutter;
  app->engineState->startupFinished = 0;
  for (const char* name : {"OptionsWrapAtMargin", "OptionsWordWrap", "ViewWordWrap"}) item(name)->trigger();
  EXPECT_FALSE(settings->Flags40 & (EditorSettings::kWordWrap | EditorSettings::kWrapAtMargin));
  EXPECT_FALSE(item("OptionsWordWrapBtn")->isChecked());
  emit window->findChild<QMenu*>(QStringLiteral("ViewEditorSubmenu"))->aboutToShow();
  EXPECT_FALSE(item("ViewWordWrap")->isChecked());
  EXPECT_TRUE(window->statusTexts.empty());
  item("ViewAllGutterBars")->trigger();
  EXPECT_TRUE(settings->Flags40 & 0x80u);
  EXPECT_TRUE(settings->Flags4 & EditorSettings::kFoldBar);
  EXPECT_TRUE(settings->Flags4 & EditorSettings::kBookmarkGutter);
  EXPECT_EQ(settings->Flags40 & EditorSettings::kGutter, gutter);
  emit window->findChild<QMenu*>(QStringLiteral("ViewEditorSubmenu"))->aboutToShow();
  EXPECT_TRUE(item("ViewLineNumbers")->isChecked());
  EXPECT_TRUE(item("ViewFoldBar")->isChecked());
  // The item is the last of the View menu's Gutter Bars submenu.
  auto* bars = window->findChild<QMenu*>(QStringLiteral("ViewGutterBars"));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->actions().last(), item("ViewAllGutterBars"));
  EXPECT_EQ(bars->title(), QStringLiteral("&Gutter Bars"));
}

// ---- The bad-links filter ----

TEST_F(SmallHandlersTest, TheBadLinksFilterShowsTheLinksPageEitherWayAndItsMarkFollows) {
  QAction* badOnly = item("ResultsPopupShowOnlyBadLinks");
  ASSERT_NE(badOnly, nullptr);
  for (int i = 0; i < 2; ++i) {
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    const bool was = settings->Flags4 & 0x40000;
    badOnly->trigger();
    EXPECT_EQ(bool(settings->Flags4 & 0x40000), !was);
    EXPECT_EQ(window->ResultsPageControl->currentWidget(), window->LinksSheet);
    badOnly->setChecked(was);
    emit window->resultsCommands().ResultsPopupLinks->aboutToShow();
    EXPECT_EQ(badOnly->isChecked(), !was);
  }
}

// ---- The results views' keys ----

TEST_F(SmallHandlersTest, CtrlCInEachListAndTreeCopiesTheCurrentMessageAndEnterJumps) {
  open(u"<p>x</p>");
  Document* document = window->currentDocument();
  ASSERT_NE(document, nullptr);
  auto* record = new EditorMessageRecord;
  record->type = 1;
  record->typeName.assign(u"Error");
  record->line = 1;
  record->character = 3;
  record->text.setString(u"the current problem");
  record->owner = document;
  document->messageStore->records.add(record);
  document->messageStore->collected = true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const std::vector<QTreeWidget*> lists = {window->ResultsListView, window->ResultsErrorsListView,
                                           window->ResultsWarningsListView, window->ResultsLineListView};
  const std::vector<QTreeWidget*> trees = {window->ResultsTreeViewNew, window->AccessibilityTreeView,
                                           window->StyleMessagesTreeView};
  for (bool current : {false, true}) {
    document->currentMessage = current ? record : nullptr;
    for (QTreeWidget* view : lists) {
      for (Qt::KeyboardModifiers extra : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        SCOPED_TRACE(view->objectName().toStdString() + (current ? " current" : " none"));
        clipboard->setText(QStringLiteral("before"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | extra);
        QApplication::sendEvent(view, &press);
        if (current)
          EXPECT_TRUE(clipboard->text().contains(QStringLiteral("the current problem"))) << clipboard->text().toStdString();
        else
          EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
      }
    }
    for (QTreeWidget* view : trees) {
      SCOPED_TRACE(view->objectName().toStdString() + (current ? " current" : " none"));
      clipboard->setText(QStringLiteral("before"));
      QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
      QApplication::sendEvent(view, &press);
      EXPECT_TRUE(press.isAccepted());
      if (current)
        EXPECT_TRUE(clipboard->text().contains(QStringLiteral("the current problem")));
      else
        EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    }
  }
  // Enter in a tree goes to the message and gives the editor the focus; other keys pass.
  window->show();
  QApplication::setActiveWindow(window);
  for (QTreeWidget* view : trees) {
    SCOPED_TRACE(view->objectName().toStdString());
    window->jumps.clear();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view, &other);
    EXPECT_TRUE(window->jumps.empty());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    ASSERT_EQ(window->jumps.size(), 1u);
    EXPECT_EQ(window->jumps[0].first, view);
    EXPECT_EQ(window->jumps[0].second, 2);
  }
  window->hide();
  document->currentMessage = nullptr;
}

}  // namespace
}  // namespace orvane::test
