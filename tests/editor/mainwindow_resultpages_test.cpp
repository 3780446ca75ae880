// The results window's pages and the Message Window on a started window: page toggles and "All
// Tabs", the Links tip on the third activation, the scratch pads loaded once, hiding the window by
// its close button, the Message Window's lock, the normal placement and the F4 tip of "in <p>".
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/options/optionscommands.h"
#include "editor/selection/selectioncommands.h"
#include "platform/registry.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"
#include "editor/results/resultscommands.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::StartedWindow;

// Records the boxes and ticks the verification check box when asked to.
class LockBoxes : public MessageBoxPresenter {
 public:
  LockBoxes() { setMessageBoxPresenter(this); }
  ~LockBoxes() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest* request) override {
    captions.push_back(caption ? caption : u"");
    if (request && tick) request->verifyState |= 1;
    return mb::kIdOk;
  }
  std::vector<std::u16string> captions;
  bool tick = false;
};

class ResultPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindow::setTipPresenterForTesting([this](const char16_t* text, uint32_t* flags, uint32_t bit) {
      tips.push_back(std::u16string(text) + u" #" + std::u16string(1, char16_t(u'0' + (flags && (*flags & bit)))));
      return true;
    });
    settings()->Flags3 |= 0x3F0000;
    settings()->Flags4 |= 0x200;
    settings()->Flags5 |= 0x200000;
    window()->resultsCommands().updatePageVisibility();
  }
  void TearDown() override { MainWindow::setTipPresenterForTesting({}); }
  MainWindow* window() { return started.window; }
  EditorSettings* settings() { return appSettings(); }
  QTabWidget* pages() { return window()->ResultsPageControl; }
  bool tabShown(QWidget* sheet) { return pages()->isTabVisible(pages()->indexOf(sheet)); }

  StartedWindow<MainWindow> started;
  LockBoxes boxes;
  std::vector<std::u16string> tips;
};

TEST_F(ResultPagesTest, HidingTheActivePageShowsMainAndAllTabsLeavesWarningsAlone) {
  pages()->setCurrentWidget(window()->WarningsSheet);
  window()->resultsCommands().toggleWarningsPage();
  EXPECT_FALSE(tabShown(window()->WarningsSheet));
  EXPECT_EQ(pages()->currentWidget(), window()->MessagesSheet);
  // An inactive page hidden: the active page stays.
  pages()->setCurrentWidget(window()->LinksSheet);
  window()->resultsCommands().toggleGroupedPage();
  EXPECT_FALSE(tabShown(window()->GroupedSheet));
  EXPECT_EQ(pages()->currentWidget(), window()->LinksSheet);
  window()->resultsCommands().toggleLinePage();
  window()->resultsCommands().toggleScratchPage();
  EXPECT_FALSE(tabShown(window()->LineSheet));
  window()->resultsCommands().showAllResultsPages();
  for (QWidget* sheet : {window()->LineSheet, window()->GroupedSheet, window()->AccessibilitySheet, window()->StylesSheet,
                         window()->LinksSheet, window()->StructureSheet, window()->ScratchSheet})
    EXPECT_TRUE(tabShown(sheet)) << sheet->objectName().toStdString();
  EXPECT_FALSE(tabShown(window()->WarningsSheet));
  EXPECT_TRUE(tabShown(window()->MessagesSheet));
  // The submenu's check marks follow the bits.
  window()->resultsCommands().updatePageChecks();
  auto checked = [&](const char* name) {
    return window()->resultsCommands().ViewWindowsResultsWindowTabs->findChild<QAction*>(QString::fromLatin1(name))->isChecked();
  };
  EXPECT_FALSE(checked("ViewResultsPagesWarnings"));
  EXPECT_TRUE(checked("ViewResultsPagesScratch"));
}

TEST_F(ResultPagesTest, LinksTipOnTheThirdActivationOnly) {
  for (int i = 0; i < 4; ++i) {
    pages()->setCurrentWidget(window()->LinksSheet);
    pages()->setCurrentWidget(window()->MessagesSheet);
  }
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], u"Double-click on a link in the 'Links' tab to search for the link in the document. #1");
}

TEST_F(ResultPagesTest, ScratchPadsLoadOnceAndNotWhenDisabled) {
  orvane::test::TempDir dir;
  orvane::test::writeFileBytes(dir / "pad1.txt", "first pad\n");
  EditorOptionsRecord* options = appEditorOptions();
  options->ScratchPad1File.setString((dir / "pad1.txt").u16string().c_str());
  options->ScratchPad2File.setString(u"");
  options->Flags40 |= EditorOptionsRecord::kLoadScratchPads;
  pages()->setCurrentWidget(window()->ScratchSheet);
  EXPECT_EQ(window()->scratchPadDocument1->lineText(0), u"first pad");
  EXPECT_EQ(window()->scratchPadDocument2->linesCount(), 0);
  window()->scratchPadDocument1->setText(u"edited");
  pages()->setCurrentWidget(window()->MessagesSheet);
  pages()->setCurrentWidget(window()->ScratchSheet);
  EXPECT_EQ(window()->scratchPadDocument1->lineText(0), u"edited");
}

TEST_F(ResultPagesTest, ScratchPadsDisabledReadNoFileButTakeTheLineLimit) {
  orvane::test::TempDir dir;
  orvane::test::writeFileBytes(dir / "pad1.txt", "first pad\n");
  EditorOptionsRecord* options = appEditorOptions();
  options->ScratchPad1File.setString((dir / "pad1.txt").u16string().c_str());
  options->Flags40 &= ~EditorOptionsRecord::kLoadScratchPads;
  settings()->EditorMaxLineLengthToParse = 777;
  pages()->setCurrentWidget(window()->ScratchSheet);
  EXPECT_EQ(window()->scratchPadDocument1->linesCount(), 0);
  EXPECT_EQ(window()->scratchPadDocument1->maxLineLengthToParse(), 777);
  EXPECT_EQ(window()->scratchPadDocument2->maxLineLengthToParse(), 777);
}

TEST_F(ResultPagesTest, CloseButtonHidesTheResultsWindowNeverAPage) {
  settings()->Flags40 |= EditorSettings::kResultsWindow;
  const int count = pages()->count();
  window()->ResultsCloseButton->click();
  EXPECT_FALSE(settings()->Flags40 & EditorSettings::kResultsWindow);
  EXPECT_EQ(pages()->count(), count);
  window()->ResultsCloseButton->click();  // already hidden: nothing
  EXPECT_FALSE(settings()->Flags40 & EditorSettings::kResultsWindow);
}

TEST_F(ResultPagesTest, MessageWindowLock) {
  window()->show();
  settings()->Flags3 |= 0x800 | EditorSettings::kMessageWindow;
  window()->messageDock->show();
  // Unticked: the window and the lock stay.
  EXPECT_FALSE(window()->resultsCommands().confirmCloseMessageWindow());
  EXPECT_TRUE(settings()->Flags3 & 0x800);
  ASSERT_EQ(boxes.captions.size(), 1u);
  EXPECT_EQ(boxes.captions[0], u"Orvane: Can't Close");
  window()->resultsCommands().toggleMessageWindow();
  EXPECT_TRUE(settings()->Flags3 & EditorSettings::kMessageWindow);
  // Ticked: closes and unlocks.
  boxes.tick = true;
  window()->resultsCommands().toggleMessageWindow();
  EXPECT_FALSE(settings()->Flags3 & 0x800);
  EXPECT_FALSE(settings()->Flags3 & EditorSettings::kMessageWindow);
  // A hidden window may always close: no question.
  window()->messageDock->hide();
  settings()->Flags3 |= 0x800;
  EXPECT_TRUE(window()->resultsCommands().confirmCloseMessageWindow());
  EXPECT_EQ(boxes.captions.size(), 3u);
}

TEST_F(ResultPagesTest, PlacementKeptWhileMaximised) {
  window()->show();
  window()->setGeometry(40, 50, 700, 500);
  RuntimeState* state = started.app->engineState;
  window()->saveWindowPlacement();
  ASSERT_TRUE(state->normalPlacementValid);
  const int width = state->normalWidth;
  window()->showMaximized();
  ASSERT_TRUE(window()->isMaximized());
  window()->saveWindowPlacement();
  EXPECT_EQ(state->normalWidth, width);
}

TEST_F(ResultPagesTest, EncloseInPOffersTheF4TipOnce) {
  QAction* item = window()->selectionCommands().EditorPopupEncloseInP;
  window()->selectionCommands().encloseLinesInParagraph(item);
  EXPECT_TRUE(tips.empty());
  window()->selectionCommands().encloseLinesInParagraph(item);
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_NE(tips[0].find(u"Did you know? You could have used F4."), std::u16string::npos);
  window()->selectionCommands().encloseLinesInParagraph(item);
  window()->selectionCommands().encloseLinesInParagraph(window()->primaryView);  // the repeat command: no tip
  EXPECT_EQ(tips.size(), 1u);
}

TEST_F(ResultPagesTest, InterfaceLayoutIsSavedAndTheLockReapplied) {
  settings()->Flags4 |= EditorSettings::kToolbarsLocked;
  window()->saveInterfaceSettings(0);
  EXPECT_FALSE(window()->mainToolbar->isMovable());
  Registry registry;
  ASSERT_TRUE(registry.openKeyReadOnly(MainWindow::kInterfaceKey));
  EXPECT_EQ(registry.getDataType(MainWindow::kLayoutValue), RegistryValueType::rdBinary);
  // At exit (flags 1) the lock is not applied again.
  window()->saveInterfaceSettings(1);
  EXPECT_TRUE(window()->mainToolbar->isMovable());
}

TEST_F(ResultPagesTest, JSLintSwitchSetsTheEngineFlagFromTheCheckMark) {
  started.engine->answer("QELSetFlag", FakeEngine::kAny, 0);
  started.engine->clearCalls();
  window()->optionsCommands().OptionsEnableJSLint->setChecked(true);
  window()->optionsCommands().toggleJavaScriptLint();
  window()->optionsCommands().OptionsEnableJSLint->setChecked(false);
  window()->optionsCommands().toggleJavaScriptLint();
  const std::vector<std::string> calls = started.engine->callsOf("QELSetFlag");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find(", 1037, 1, 1)"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find(", 1037, 1, 0)"), std::string::npos) << calls[1];
}

}  // namespace
