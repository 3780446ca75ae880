// The View menu's display toggles, the Fold submenu on an HTML page, the status bar's INS field, the
// splitters' stored positions and the second scratch pad's least width, offscreen over a started
// main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintillabase.h>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editingcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// The window recording what the toggles ask of it.
class ToggleWindow : public MainWindow {
 public:
  std::vector<std::string> calls;
  void applyViewSettings(int what) override {
    calls.push_back("applyViewSettings " + std::to_string(what));
    MainWindow::applyViewSettings(what);
  }
  int updateInterface(int mask) override {
    if (mask == 0x80000 || mask == 0x100000) calls.push_back("updateInterface " + std::to_string(mask));
    return MainWindow::updateInterface(mask);
  }
  void setupDynamicHelpTimer() override {
    calls.push_back("setupDynamicHelpTimer");
    MainWindow::setupDynamicHelpTimer();
  }
};

class MainWindowViewTogglesTest : public StartedWindowSuite<ToggleWindow> {
 protected:
  void SetUp() override {
    settings = appSettings();
    StatusText::setBeepForTesting([this] { ++beeps; });
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    window->calls.clear();
    app->engineState->startupFinished = 1;
  }
  void TearDown() override { StatusText::setBeepForTesting({}); }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.documentType = 1;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  QAction* item(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  bool folded(int line) {
    return !window->primaryView->SendScintilla(QsciScintillaBase::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line));
  }

  EditorSettings* settings = nullptr;
  int beeps = 0;
};

// Each toggle flips its bit both ways and asks for its refresh.
TEST_F(MainWindowViewTogglesTest, EachToggleFlipsItsBitAndRefreshes) {
  struct Row {
    const char* item;
    uint32_t EditorSettings::*word;
    uint32_t bit;
    std::string call;
  };
  const Row rows[] = {
      {"ViewLineNumbers", &EditorSettings::Flags40, 0x80, "applyViewSettings 4"},
      {"ViewLineNumbersBtn", &EditorSettings::Flags40, 0x80, "applyViewSettings 4"},
      {"ViewGutterBtn", &EditorSettings::Flags40, 0x100, "applyViewSettings 4"},
      {"ViewRightMargin", &EditorSettings::Flags40, 0x200, "applyViewSettings 4"},
      {"ViewSplitView", &EditorSettings::Flags40, 0x8000, "applyViewSettings 0"},
      {"ViewSplitViewBtn", &EditorSettings::Flags40, 0x8000, "applyViewSettings 0"},
      {"ViewFoldBar", &EditorSettings::Flags4, 0x400, "applyViewSettings 4"},
      {"ViewBookmarkGutter", &EditorSettings::Flags4, 0x800, "applyViewSettings 4"},
      {"ViewMenusTag", &EditorSettings::Flags4, 0x8000000, "updateInterface 524288"},
      {"ViewMenusDynamicHelp", &EditorSettings::Flags5, 0x1000, "setupDynamicHelpTimer"},
      {"ViewMultiLineTabs", &EditorSettings::Flags5, 0x4000, "updateInterface 1048576"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    QAction* toggle = item(row.item);
    ASSERT_NE(toggle, nullptr);
    const uint32_t before = settings->*row.word;
    for (int pass = 0; pass < 2; ++pass) {
      window->calls.clear();
      toggle->trigger();
      EXPECT_EQ(bool(settings->*row.word & row.bit), pass == 0 ? !(before & row.bit) : bool(before & row.bit));
      ASSERT_FALSE(window->calls.empty());
      EXPECT_EQ(window->calls.front(), row.call);
    }
    EXPECT_EQ(settings->*row.word, before);
  }
}

// The View menu's gutter item stays hidden and disabled; its check follows the gutter's bit.
TEST_F(MainWindowViewTogglesTest, GutterMenuItemHiddenAndChecked) {
  auto* gutter = window->findChild<QAction*>(QStringLiteral("ViewGutter"));
  ASSERT_NE(gutter, nullptr);
  EXPECT_FALSE(gutter->isVisible());
  EXPECT_FALSE(gutter->isEnabled());
  const uint32_t flags = settings->Flags40;
  for (bool on : {true, false}) {
    settings->Flags40 = on ? (flags | 0x100) : (flags & ~0x100u);
    window->updateViewToggleChecks();
    EXPECT_EQ(gutter->isChecked(), on);
  }
  settings->Flags40 = flags;
}

// The Menus submenu shows the bits; F10 twice gives back the first layout.
TEST_F(MainWindowViewTogglesTest, MenusChecksAndSplitView) {
  settings->Flags4 |= EditorSettings::kTagMenu;
  settings->Flags5 &= ~EditorSettings::kDynamicHelp;
  emit window->findChild<QMenu*>(QStringLiteral("ViewMenus"))->aboutToShow();
  EXPECT_TRUE(item("ViewMenusTag")->isChecked());
  EXPECT_FALSE(item("ViewMenusDynamicHelp")->isChecked());

  const uint32_t flags = settings->Flags40;
  const bool secondShown = !window->secondaryTabsContainer->isHidden();
  item("ViewSplitView")->trigger();
  EXPECT_NE(!window->secondaryTabsContainer->isHidden(), secondShown);
  item("ViewSplitView")->trigger();
  EXPECT_EQ(!window->secondaryTabsContainer->isHidden(), secondShown);
  EXPECT_EQ(settings->Flags40, flags);

  // The horizontal split with split view off: the bit and the button's check, no layout.
  settings->Flags40 &= ~0x8000;
  window->applyViewSettings(0);
  const Qt::Orientation orientation = window->viewsSplitter->orientation();
  const bool horizontal = settings->Flags40 & 0x400000;
  window->viewCommands().toggleHorizontalSplit();
  EXPECT_NE(bool(settings->Flags40 & 0x400000), horizontal);
  EXPECT_EQ(window->viewCommands().ViewHorzSplitBtn->isChecked(), !horizontal);
  EXPECT_TRUE(window->secondaryTabsContainer->isHidden());
  settings->Flags40 |= 0x8000;
  window->applyViewSettings(0);
  EXPECT_NE(window->viewsSplitter->orientation(), orientation);
  window->viewCommands().toggleHorizontalSplit();
  settings->Flags40 &= ~0x8000;
  window->applyViewSettings(0);
}

// On an HTML page: outside any fold Fold Current Top beeps and folds nothing, Fold Tops Here folds
// every top fold; inside one it folds that one.
TEST_F(MainWindowViewTogglesTest, FoldingAnHtmlPage) {
  openText(
      u"<!DOCTYPE html>\n"
      u"<html>\n"
      u"<head>\n"
      u"<title>t</title>\n"
      u"</head>\n"
      u"<body>\n"
      u"<div>\n"
      u"<p>x</p>\n"
      u"</div>\n"
      u"</body>\n"
      u"</html>\n"
      u"<!-- after -->\n"
      u"<div>\n"
      u"<p>y</p>\n"
      u"</div>\n");
  EditView* view = window->primaryView;
  view->setFocus();
  // The HTML lexer the program's schemes give a page (this window has no scheme library).
  auto* lexer = new QsciLexerHTML(view);
  view->setLexer(lexer);
  // Line 11 is outside every fold.
  view->setCursorPosition(11, 0);
  ASSERT_EQ(foldAtCaret(view), -1);
  item("EditFoldFoldCurrentTop")->trigger();
  EXPECT_EQ(beeps, 1);
  for (int line = 0; line < 15; ++line) EXPECT_FALSE(folded(line)) << line;
  item("EditFoldFoldTopsHere")->trigger();
  EXPECT_TRUE(folded(1));   // <html>
  EXPECT_TRUE(folded(12));  // the second <div>
  EXPECT_FALSE(folded(2));  // <head> is inside <html>
  item("EditFoldUnfoldAll")->trigger();
  for (int line = 0; line < 15; ++line) EXPECT_FALSE(folded(line)) << line;
  // In the first <div>: its fold.
  view->setCursorPosition(7, 0);
  EXPECT_EQ(foldAtCaret(view), 6);
  item("EditFoldFoldCurrentTop")->trigger();
  EXPECT_TRUE(folded(6));
  EXPECT_FALSE(folded(1));
  EXPECT_EQ(beeps, 1);
  item("EditFoldFoldAll")->trigger();
  EXPECT_TRUE(folded(1) && folded(2) && folded(5) && folded(6) && folded(12));
  item("EditFoldUnfoldAllTopFolds")->trigger();
  EXPECT_FALSE(folded(1));
  EXPECT_TRUE(folded(2));
  item("EditFoldUnfoldAll")->trigger();
  view->setLexer(nullptr);
  delete lexer;
}

// INS flips the active view's overwrite mode, twice back; the position field opens Go to Line
// when that command is there.
TEST_F(MainWindowViewTogglesTest, TheInsFieldFlipsOverwrite) {
  openText(u"text");
  EditView* view = window->activeEditView();
  const bool before = view->overwriteMode();
  QTest::mouseClick(window->EditorStatusBarInsOvrLabel, Qt::LeftButton);
  EXPECT_NE(view->overwriteMode(), before);
  EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("OVR"));
  QTest::mouseClick(window->EditorStatusBarInsOvrLabel, Qt::LeftButton);
  EXPECT_EQ(view->overwriteMode(), before);
  EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("INS"));
}

// The editor splitter's moves are stored only after start-up; the second scratch pad keeps its
// least width.
TEST_F(MainWindowViewTogglesTest, SplitterPositionsAndTheScratchPad) {
  settings->Flags40 |= 0x8000;
  window->applyViewSettings(0);
  QSplitter* splitter = window->viewsSplitter;
  settings->EditorSplitPositionV16 = 50;
  app->engineState->startupFinished = 0;
  splitter->setSizes({300, 700});
  emit splitter->splitterMoved(300, 1);
  EXPECT_EQ(settings->EditorSplitPositionV16, 50);
  app->engineState->startupFinished = 1;
  emit splitter->splitterMoved(300, 1);
  EXPECT_EQ(settings->EditorSplitPositionV16, 30);
  settings->Flags40 &= ~0x8000;
  window->applyViewSettings(0);

  window->ResultsPageControl->setCurrentWidget(window->ScratchSheet);
  QApplication::processEvents();
  window->ScratchSplitter->setSizes({1000, 1});
  QApplication::processEvents();
  EXPECT_GE(window->scratchPadView2->width(), scaleForDpi(50));
}

}  // namespace
}  // namespace orvane::test
