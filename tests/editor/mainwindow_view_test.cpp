// The main window's view settings, docks, View menu pop-ups and switches, view titles, the quit
// timer and the small view commands, offscreen over a started window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintillabase.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/docking/windowdocking.h"
#include "editor/documenttabbar.h"
#include "editor/editorviewsettings.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/view/viewcommands.h"
#include "platform/registry.h"
#include "platform/schemes/schemedocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/editor/windowsteps.h"

namespace orvane::test {
namespace {

// The window counting its close requests and declining them; calling the view settings again from
// inside a refresh when asked to.
class TestWindow : public MainWindow {
 public:
  int closeRequests = 0;
  std::vector<std::pair<QObject*, int>> jumps;
  void jumpToMessageFromView(QObject* view, int flags) override { jumps.emplace_back(view, flags); }
  std::function<void()> duringLayout;
  int updateInterface(int mask) override {
    if (mask == 0x2000000 && duringLayout) {
      auto call = std::move(duringLayout);
      duringLayout = nullptr;
      call();
    }
    return MainWindow::updateInterface(mask);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    event->ignore();
  }
};

class MainWindowViewTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->showNormal();
    settings = appSettings();
    state = appEngineState();
  }
  void TearDown() override {
    // Every test leaves the window out of full screen.
    settings->Flags40 &= ~EditorSettings::kFullScreen;
    window->applyViewSettings(0);
  }
  // A text tab, optionally with a file path.
  Document* openText(const char16_t* text, const std::u16string& path = u"") {
    NewFileTabRequest request;
    request.text = text;
    window->windowTabs().addNewFileTab(&request);
    Document* document = request.newDocument;
    if (document && !path.empty()) {
      document->filePath.setString(path.c_str());
      document->hasFilePath = true;
    }
    return document;
  }
  QAction* action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }

  EditorSettings* settings = nullptr;
  RuntimeState* state = nullptr;
  RecordingPresenter boxes;
};

// Each flag word's bit brings its part of the window, or its switch of both document views, into
// line both ways.
TEST_F(MainWindowViewTest, FlagWordsDecideWhatIsShown) {
  struct Row {
    const char* what;
    uint32_t EditorSettings::*word;
    uint32_t bit;
    std::function<bool()> shown;
  };
  auto visible = [](QWidget* widget) { return [widget] { return !widget->isHidden(); }; };
  auto bothViews = [](std::function<bool(const ViewSettingSet&)> member) {
    return [member] {
      return member(viewSettingsOf(window->primaryView)) && member(viewSettingsOf(window->secondaryView));
    };
  };
  const Row rows[] = {
      {"main toolbar", &EditorSettings::Flags40, EditorSettings::kMainToolbar, visible(window->mainToolbar)},
      {"file toolbar", &EditorSettings::Flags3, EditorSettings::kFileToolbar, visible(window->fileToolbar)},
      {"editor toolbar", &EditorSettings::Flags2V45, EditorSettings::kEditorToolbar,
       visible(window->editorToolbar)},
      {"status bar", &EditorSettings::Flags40, EditorSettings::kStatusBar, visible(window->mainStatusBar)},
      {"link information panel", &EditorSettings::Flags2V45, EditorSettings::kLinkInfoPanel,
       visible(window->LinksPanel)},
      {"results area", &EditorSettings::Flags40, EditorSettings::kResultsWindow,
       visible(window->ResultsPanel)},
      {"structure panel", &EditorSettings::Flags3, EditorSettings::kStructureView,
       visible(window->structureDock)},
      {"shell 2", &EditorSettings::Flags4, EditorSettings::kSecondShellPane,
       visible(window->fileBrowserDock2)},
      {"split view", &EditorSettings::Flags40, 0x8000, visible(window->secondaryTabsContainer)},
      {"main page tabs", &EditorSettings::Flags4, EditorSettings::kEditorMainTabs,
       visible(window->MainPageControl->tabBar())},
      {"right margin line", &EditorSettings::Flags40, EditorSettings::kRightMargin,
       bothViews([](const ViewSettingSet& s) { return s.showWrapRuler; })},
      {"caret bound to characters", &EditorSettings::Flags40, 0x20000,
       bothViews([](const ViewSettingSet& s) { return s.cursorBoundToChars; })},
      {"auto indent", &EditorSettings::Flags40, 0x800000,
       bothViews([](const ViewSettingSet& s) { return s.autoIndent; })},
      {"backspace unindents", &EditorSettings::Flags40, 0x4000000,
       bothViews([](const ViewSettingSet& s) { return s.backspaceUnindents; })},
      {"tabs", &EditorSettings::Flags40, 0x20000000,
       bothViews([](const ViewSettingSet& s) { return s.useTabs; })},
      {"caret line", &EditorSettings::Flags4, 0x100000,
       bothViews([](const ViewSettingSet& s) { return s.highlightSelectedLine; })},
      {"keep blanks", &EditorSettings::Flags3, 0x1,
       bothViews([](const ViewSettingSet& s) { return s.keepBlanks; })},
      {"wrap symbol in the gutter", &EditorSettings::Flags3, EditorSettings::kWrapBookmarks,
       [] { return gutterWrapSymbol(window->primaryView) && gutterWrapSymbol(window->secondaryView); }},
      {"word wrap", &EditorSettings::Flags40, EditorSettings::kWordWrap,
       [] { return viewWrapMode(window->primaryView) != ViewWrapMode::NoWrap; }},
  };
  settings->Flags3 &= ~0x800u;
  for (const Row& row : rows) {
    settings->*row.word |= row.bit;
    window->applyViewSettings(0);
    EXPECT_TRUE(row.shown()) << row.what << " on";
    settings->*row.word &= ~row.bit;
    window->applyViewSettings(0);
    EXPECT_FALSE(row.shown()) << row.what << " off";
  }
  // The Message Window follows its bit too (it lives in the results window).
  settings->Flags40 |= EditorSettings::kResultsWindow;
  settings->Flags3 |= EditorSettings::kMessageWindow;
  window->applyViewSettings(0);
  EXPECT_FALSE(window->messageDock->isHidden());
  settings->Flags3 &= ~EditorSettings::kMessageWindow;
  window->applyViewSettings(0);
  EXPECT_TRUE(window->messageDock->isHidden());
}

TEST_F(MainWindowViewTest, ScrollBarsAlwaysAsNeededAndOtherMembersKept) {
  window->primaryView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  window->primaryView->setOverwriteMode(true);
  window->activeEditView_ = window->primaryView;
  window->applyViewSettings(4);
  EXPECT_TRUE(viewSettingsOf(window->primaryView).hideShowScrollbars);
  // The active view's other members go to both views.
  EXPECT_TRUE(window->secondaryView->overwriteMode());
  window->primaryView->setOverwriteMode(false);
  window->applyViewSettings(4);
  EXPECT_FALSE(window->secondaryView->overwriteMode());
}

TEST_F(MainWindowViewTest, FullScreenKeepsTheFirstSavedStateAndRestoresIt) {
  window->showMaximized();
  ASSERT_EQ(state->fullScreenState, 0);
  settings->Flags40 |= EditorSettings::kFullScreen | EditorSettings::kStatusBar;
  window->applyViewSettings(0);
  EXPECT_EQ(state->fullScreenState, 1);
  EXPECT_EQ(state->savedWindowState, 2);
  EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_TRUE(window->mainStatusBar->isHidden());
  // On again, from whatever state the window is in now: the first saved state stays.
  window->setWindowState(Qt::WindowNoState);
  window->applyViewSettings(0);
  EXPECT_EQ(state->savedWindowState, 2);
  // Off: maximized again, the status bar back.
  settings->Flags40 &= ~EditorSettings::kFullScreen;
  window->applyViewSettings(0);
  EXPECT_EQ(state->fullScreenState, 0);
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
  EXPECT_FALSE(window->mainStatusBar->isHidden());
}

TEST_F(MainWindowViewTest, FullScreenShowsTheResultsOnlyWhenKept) {
  settings->Flags40 |= EditorSettings::kFullScreen | EditorSettings::kResultsWindow;
  settings->Flags40 &= ~0x1u;
  window->applyViewSettings(0);
  EXPECT_TRUE(window->ResultsPanel->isHidden());
  settings->Flags40 |= 0x1;
  window->applyViewSettings(0);
  EXPECT_FALSE(window->ResultsPanel->isHidden());
  // Out of full screen the results follow their own bit whatever 0x1 says.
  settings->Flags40 &= ~(EditorSettings::kFullScreen | 0x1u);
  window->applyViewSettings(0);
  EXPECT_FALSE(window->ResultsPanel->isHidden());
}

TEST_F(MainWindowViewTest, ForcedMessageWindowStaysShown) {
  settings->Flags40 |= EditorSettings::kResultsWindow;
  settings->Flags3 = (settings->Flags3 & ~EditorSettings::kMessageWindow) | 0x800;
  window->applyViewSettings(0);
  EXPECT_TRUE(settings->Flags3 & EditorSettings::kMessageWindow);
  EXPECT_FALSE(window->messageDock->isHidden());
  settings->Flags3 &= ~0x800u;
  window->applyViewSettings(0);
  EXPECT_FALSE(window->messageDock->isHidden());
  // Hidden with the results area, the panel is not closed: its bit stays.
  window->ResultsPanel->hide();
  EXPECT_TRUE(settings->Flags3 & EditorSettings::kMessageWindow);
  EXPECT_TRUE(window->ResultsPanel->isHidden());
  window->ResultsPanel->show();
  settings->Flags3 &= ~EditorSettings::kMessageWindow;
  window->applyViewSettings(0);
}

TEST_F(MainWindowViewTest, NestedCallDoesNothingAndPanelEventsAreNotStored) {
  settings->Flags40 &= ~EditorSettings::kWordWrap;
  settings->Flags3 &= ~(EditorSettings::kMessageWindow | 0x800u);
  window->applyViewSettings(0);
  window->duringLayout = [this] {
    settings->Flags40 |= EditorSettings::kWordWrap;
    window->applyViewSettings(0);
    settings->Flags40 &= ~EditorSettings::kWordWrap;
  };
  window->applyViewSettings(0);
  EXPECT_EQ(viewWrapMode(window->primaryView), ViewWrapMode::NoWrap);
  EXPECT_EQ(state->viewSettingsGate, 1);
  // The user closing a panel is kept in its bit; the window's own showing is not a choice.
  settings->Flags3 |= EditorSettings::kStructureView;
  window->applyViewSettings(0);
  window->structureDock->close();
  EXPECT_FALSE(settings->Flags3 & EditorSettings::kStructureView);
}

TEST_F(MainWindowViewTest, MinimizedWindowTakesOnlyTheEditorSwitches) {
  settings->Flags40 |= EditorSettings::kMainToolbar;
  window->applyViewSettings(0);
  window->showMinimized();
  settings->Flags40 &= ~EditorSettings::kMainToolbar;
  settings->Flags40 |= EditorSettings::kRightMargin;
  window->applyViewSettings(0);
  EXPECT_TRUE(viewSettingsOf(window->secondaryView).showWrapRuler);
  EXPECT_FALSE(window->mainToolbar->isHidden());
  window->showNormal();
  window->applyViewSettings(0);
  EXPECT_TRUE(window->mainToolbar->isHidden());
  settings->Flags40 &= ~EditorSettings::kRightMargin;
}

TEST_F(MainWindowViewTest, WrapModesFollowTheirTwoBits) {
  settings->Flags40 |= EditorSettings::kWordWrap;
  settings->Flags40 &= ~0x200000u;
  window->applyViewSettings(4);
  EXPECT_EQ(viewWrapMode(window->secondaryView), ViewWrapMode::WrapToWindow);
  settings->Flags40 |= 0x200000;
  window->applyViewSettings(4);
  EXPECT_EQ(viewWrapMode(window->secondaryView), ViewWrapMode::WrapToRuler);
  settings->Flags40 &= ~(EditorSettings::kWordWrap | 0x200000u);
  window->applyViewSettings(4);
  EXPECT_EQ(viewWrapMode(window->secondaryView), ViewWrapMode::NoWrap);
}

TEST_F(MainWindowViewTest, DocksAndToolbarAreas) {
  EXPECT_EQ(window->fileBrowserDock1->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(window->browserDock->allowedAreas(), Qt::AllDockWidgetAreas);
  EXPECT_EQ(window->messageDock->parentWidget(), window->ResultsWindow);
  EXPECT_FALSE(window->ResultsWindow->isWindow());
  EXPECT_TRUE(window->ResultsPageControl->isVisible());
  EXPECT_EQ(window->messageDock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  EXPECT_EQ(window->editorToolbar->allowedAreas(), Qt::TopToolBarArea | Qt::LeftToolBarArea);
  EXPECT_EQ(window->mainToolbar->allowedAreas(), Qt::ToolBarAreas(Qt::TopToolBarArea));
  EXPECT_TRUE(window->docking().previewPageAccepts(window->browserDock));
  EXPECT_FALSE(window->docking().previewPageAccepts(window->structureDock));
  // A panel docked at the right takes a quarter of the editors' width.
  settings->Flags3 |= EditorSettings::kOpenDocumentsPane;
  window->applyViewSettings(0);
  QCoreApplication::processEvents();
  const int wanted = window->docking().dockRequest(DockSite::Right, window->openDocumentsDock).dockedSize;
  window->docking().panelDocked(window->openDocumentsDock, Qt::RightDockWidgetArea);
  QCoreApplication::processEvents();
  EXPECT_NEAR(window->openDocumentsDock->width(), wanted, 12);
  settings->Flags3 &= ~EditorSettings::kOpenDocumentsPane;
  window->applyViewSettings(0);
  // The docks' pop-up menu shows the View menu's submenus.
  std::unique_ptr<QMenu> popup(window->createPopupMenu());
  QStringList titles;
  for (QAction* item : popup->actions()) titles << item->menu()->objectName();
  EXPECT_EQ(titles, (QStringList{"ViewEditorSubmenu", "ViewInserters", "ViewMenus", "ViewWindows", "ViewToolbars"}));
}

TEST_F(MainWindowViewTest, PopUpChecksComeFromTheBits) {
  settings->Flags2V45 |= EditorSettings::kEditorToolbar;
  settings->Flags3 &= ~EditorSettings::kFileToolbar;
  settings->Flags4 |= EditorSettings::kToolbarsLocked;
  settings->Flags3 |= EditorSettings::kStructureView;
  settings->Flags4 &= ~EditorSettings::kSecondShellPane;
  settings->Flags40 = (settings->Flags40 | 0x400000) & ~0x8000u;
  window->viewCommands().updateToolbarsMenu();
  window->docking().updateWindowsMenu();
  window->viewCommands().updateEditorMenu();
  EXPECT_TRUE(action("ViewToolbarsEditor")->isChecked());
  EXPECT_FALSE(action("ViewToolbarsFile")->isChecked());
  EXPECT_TRUE(action("ViewToolbarsLockToolbars")->isChecked());
  EXPECT_FALSE(action("ViewToolbarsAll")->isChecked());
  EXPECT_FALSE(action("ViewToolbarsNone")->isChecked());
  EXPECT_TRUE(action("ViewStructure")->isChecked());
  EXPECT_FALSE(action("ViewShell2")->isChecked());
  // The split orientation shows its bit but waits for split view.
  EXPECT_TRUE(action("ViewHorzSplit")->isChecked());
  EXPECT_FALSE(action("ViewHorzSplit")->isEnabled());
  settings->Flags40 |= 0x8000;
  window->viewCommands().updateEditorMenu();
  EXPECT_TRUE(action("ViewHorzSplit")->isEnabled());
  settings->Flags40 &= ~(0x8000u | 0x400000u);
  settings->Flags3 &= ~EditorSettings::kStructureView;
  settings->Flags4 &= ~EditorSettings::kToolbarsLocked;
}

TEST_F(MainWindowViewTest, DocumentNavigationItems) {
  openText(u"one");
  window->docking().updateViewMenu();
  for (const char* name : {"ViewNextDocument", "ViewPreviousDocument", "ViewFirstDocument", "ViewLastDocument"})
    EXPECT_FALSE(action(name)->isEnabled()) << name;
  openText(u"two");
  openText(u"three");
  window->primaryTabs->setCurrentIndex(2);
  window->docking().updateViewMenu();
  EXPECT_TRUE(action("ViewNextDocument")->isEnabled());
  EXPECT_TRUE(action("ViewFirstDocument")->isEnabled());
  EXPECT_FALSE(action("ViewLastDocument")->isEnabled());
  window->primaryTabs->setCurrentIndex(0);
  window->docking().updateViewMenu();
  EXPECT_FALSE(action("ViewFirstDocument")->isEnabled());
  EXPECT_TRUE(action("ViewLastDocument")->isEnabled());
}

TEST_F(MainWindowViewTest, ToolbarSwitches) {
  window->viewCommands().showAllToolbars();
  window->viewCommands().hideAllToolbars();
  EXPECT_FALSE(settings->Flags2V45 & EditorSettings::kEditorToolbar);
  EXPECT_FALSE(settings->Flags3 & EditorSettings::kFileToolbar);
  EXPECT_FALSE(settings->Flags40 & EditorSettings::kMainToolbar);
  window->viewCommands().updateToolbarsMenu();
  EXPECT_TRUE(action("ViewToolbarsNone")->isChecked());
  EXPECT_FALSE(action("ViewToolbarsAll")->isChecked());
  EXPECT_TRUE(window->fileToolbar->isHidden());
  // The File toolbar closed by the user clears its bit.
  window->viewCommands().toggleFileToolbar();
  ASSERT_FALSE(window->fileToolbar->isHidden());
  window->fileToolbar->toggleViewAction()->trigger();
  EXPECT_FALSE(settings->Flags3 & EditorSettings::kFileToolbar);
  window->viewCommands().updateToolbarsMenu();
  EXPECT_FALSE(action("ViewToolbarsFile")->isChecked());
  window->viewCommands().showAllToolbars();
  EXPECT_FALSE(window->mainToolbar->isHidden());
}

TEST_F(MainWindowViewTest, ViewTitles) {
  StrStoreW title(u"");
  window->getViewTitle(window->scratchPadView1, title, 0);
  EXPECT_EQ(title.toU16String(), u"Scratch Pad 1 - Orvane");
  window->getViewTitle(window->scratchPadView1, title, 1);
  EXPECT_EQ(title.toU16String(), u"Scratch Pad 1");
  window->getViewTitle(window->structurePageView, title, 0);
  EXPECT_EQ(title.toU16String(), u"Orvane");
  openText(u"<p>x</p>", u"/tmp/page.html");
  window->getViewTitle(window->structurePageView, title, 0);
  EXPECT_EQ(title.toU16String().rfind(u"Structure of ", 0), 0u);
  EXPECT_NE(title.toU16String().find(u"page.html"), std::u16string::npos);
  EXPECT_EQ(title.toU16String().substr(title.length - 9), u" - Orvane");
  window->getViewTitle(window->primaryView, title, 1);
  EXPECT_NE(title.toU16String().find(u"page.html"), std::u16string::npos);
}

TEST_F(MainWindowViewTest, QuitTimerClosesOnlyWhenAskedAndTriesAgain) {
  window->closeRequests = 0;
  window->quitTimerTick();
  EXPECT_EQ(window->closeRequests, 0);
  state->setStateFlags(RuntimeState::kQuit);
  window->quitTimerTick();
  window->quitTimerTick();
  EXPECT_EQ(window->closeRequests, 2);
  state->clearStateFlags(RuntimeState::kQuit);
}

// The quit timer ticks only while a quit is asked for: armed without one it rests, a "-Quit"
// taken by an idle pass starts it, and its first tick after the quit ended stops it.
TEST_F(MainWindowViewTest, QuitTimerRunsOnlyWhileAQuitIsAsked) {
  window->quitTimer->stop();
  window->startQuitTimer();
  EXPECT_FALSE(window->quitTimer->isActive());
  window->closeRequests = 0;
  RuntimeState::postCommand(state, u"-Quit", 0);
  window->idlePass().run();
  ASSERT_TRUE(state->hasStateFlags(RuntimeState::kQuit));
  EXPECT_TRUE(window->quitTimer->isActive());
  // The declined close leaves the timer to try again.
  window->idlePass().run();
  EXPECT_EQ(window->closeRequests, 1);
  EXPECT_TRUE(window->quitTimer->isActive());
  state->clearStateFlags(RuntimeState::kQuit | RuntimeState::kQuietRun);
  window->quitTimerTick();
  EXPECT_FALSE(window->quitTimer->isActive());
  EXPECT_EQ(window->closeRequests, 1);
}

// The width the line-number bar needs for a number of that many digits, with its paddings.
int lineNumberWidth(EditView* view, int digits, int paddings) {
  const std::string nines(size_t(digits), '9');
  return int(view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER,
                                 nines.c_str())) +
         paddings;
}

// The line-number bar holds the largest line number of the document shown: after a tab change to
// a longer or shorter document, and after an edit by code that adds a digit.
TEST_F(MainWindowViewTest, LineNumberBarFitsTheLargestLineNumberOnEveryTab) {
  settings->Flags40 |= EditorSettings::kLineNumbers;
  settings->Flags4 &= ~EditorSettings::kFoldBar;
  window->applyViewSettings(0);
  EditView* view = window->primaryView;
  const int paddings = 4 + 7;
  Document* small = openText(u"one\ntwo\n");
  std::u16string lines;
  for (int i = 0; i < 222786; ++i) lines += u"x\n";
  Document* big = openText(lines.c_str());
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->editDocument->linesCount(), 222787);
  const int bigIndex = tabIndexOfDocument(window->primaryTabs, big);
  const int smallIndex = tabIndexOfDocument(window->primaryTabs, small);
  for (int round = 0; round < 2; ++round) {
    window->primaryTabs->setCurrentIndex(smallIndex);
    ASSERT_EQ(view->editDocument(), small->editDocument);
    EXPECT_EQ(view->marginWidth(0), lineNumberWidth(view, 4, paddings));
    window->primaryTabs->setCurrentIndex(bigIndex);
    ASSERT_EQ(view->editDocument(), big->editDocument);
    EXPECT_EQ(view->marginWidth(0), lineNumberWidth(view, 6, paddings));
  }
  // An edit by code that passes a million lines: one more digit once the event loop has run.
  std::u16string more;
  for (int i = 0; i < 777213; ++i) more += u"y\n";
  big->editDocument->insert(0, more);
  QCoreApplication::processEvents();
  ASSERT_EQ(big->editDocument->linesCount(), 1000000);
  EXPECT_EQ(view->marginWidth(0), lineNumberWidth(view, 7, paddings));
  window->CloseALLFiles(0x2 | 0x8);
  settings->Flags40 &= ~EditorSettings::kLineNumbers;
  window->applyViewSettings(0);
}

// A VBScript file is coloured by the editor control's VBScript highlighter; a Rexx file, for which
// the control has none, stays plain.
TEST_F(MainWindowViewTest, VBScriptFilesAreColouredRexxFilesStayPlain) {
  installDocumentLayer();  // the lexers of the loaded schemes, as the program's start sets them up
  SchemeDocument& schemes = *state->schemeDocument;
  const std::filesystem::path folder = sourceDir() / "app" / "ParserSchemes";
  auto load = [&](bool colour, const char16_t* name, const std::filesystem::path& file) {
    loadScheme(schemes, colour, name, file);
  };
  load(true, u"default", folder / "color" / "default.xml");
  load(false, u"VB", folder / "syntax" / "VB.xml");
  load(false, u"Rexx", folder / "syntax" / "Rexx.xml");
  TempDir dir;
  Document* vbs = openFileInNewTab(*window, dir.path() / "macro.vbs",
                                   "' a comment\nDim count\ncount = 42\nMsgBox \"done\"\n");
  ASSERT_NE(vbs, nullptr);
  EditView* view = window->primaryView;
  ASSERT_EQ(view->editDocument(), vbs->editDocument);
  ASSERT_NE(view->lexer(), nullptr);
  EXPECT_STREQ(view->lexer()->language(), "VBScript");
  view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  auto styleAt = [&](int offset) { return int(view->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, offset)); };
  const std::u16string text = vbs->editDocument->text();
  EXPECT_EQ(styleAt(0), 1);                                // comment
  EXPECT_EQ(styleAt(int(text.find(u"Dim"))), 3);           // keyword, in any case
  EXPECT_EQ(styleAt(int(text.find(u"42"))), 2);            // number
  EXPECT_EQ(styleAt(int(text.find(u"\"done"))), 4);       // string
  // Coloured apart: the comment and the keyword have their own colours.
  EXPECT_NE(view->lexer()->color(1), view->lexer()->color(3));

  Document* rexx = openFileInNewTab(*window, dir.path() / "script.rex", "say 'hello'\n");
  ASSERT_NE(rexx, nullptr);
  ASSERT_EQ(view->editDocument(), rexx->editDocument);
  EXPECT_EQ(view->lexer(), nullptr);
  window->CloseALLFiles(0x2 | 0x8);
}

TEST_F(MainWindowViewTest, ResultsHeightKeptInBounds) {
  settings->Flags40 |= EditorSettings::kResultsWindow;
  window->applyViewSettings(0);
  QCoreApplication::processEvents();
  window->ResultsPanel->setMinimumHeight(1);
  window->MainPageControl->setMinimumHeight(1);
  const int total = window->EditorResultsSplitter->sizes().value(0) + window->EditorResultsSplitter->sizes().value(1);
  window->EditorResultsSplitter->setSizes({total - 100, 100});
  window->docking().resultsSplitterMoved();
  EXPECT_EQ(settings->HorzSplit1Position, 150);
  window->EditorResultsSplitter->setSizes({total / 20, total - total / 20});
  ASSERT_GT(window->ResultsPanel->height(), 0.85 * window->EditorAndResultsPanel->height());
  window->docking().resultsSplitterMoved();
  EXPECT_EQ(settings->HorzSplit1Position, int(0.85 * window->EditorAndResultsPanel->height()));
  window->ResultsPanel->setMinimumHeight(scaleForDpi(150));
  window->MainPageControl->setMinimumHeight(0);
}

TEST_F(MainWindowViewTest, OpenFileLocationOnlyForSavedLocalDocuments) {
  Document* untitled = openText(u"x");
  window->docking().updateFileMenu();
  EXPECT_FALSE(action("FileOpenFileLocation")->isEnabled());
  Document* web = openText(u"y");
  web->webOptions = std::make_unique<WebRequest>();
  web->webOptions->url.setString(u"https://example.com/");
  window->docking().updateFileMenu();
  EXPECT_FALSE(action("FileOpenFileLocation")->isEnabled());
  openText(u"z", u"/tmp/saved.html");
  window->docking().updateFileMenu();
  EXPECT_TRUE(action("FileOpenFileLocation")->isEnabled());
  (void)untitled;
}

TEST_F(MainWindowViewTest, SilentModeWithoutBrowserChangesOnlyTheBit) {
  ASSERT_EQ(window->browserPreview().webBrowser, nullptr);
  const uint32_t before = settings->Flags5;
  window->browserPanelCommands().toggleSilentMode();
  EXPECT_EQ(settings->Flags5, before ^ 0x1u);
  window->browserPanelCommands().toggleSilentMode();
  EXPECT_EQ(settings->Flags5, before);
}

TEST_F(MainWindowViewTest, RulerAndLineHighlightSwitches) {
  const uint32_t flags3 = settings->Flags3;
  window->viewCommands().toggleHorizontalRuler();
  window->viewCommands().toggleVerticalRuler();
  window->viewCommands().toggleWrapSymbol();
  EXPECT_EQ(settings->Flags3, flags3 ^ (EditorSettings::kHorzRuler | EditorSettings::kVertRuler |
                                        EditorSettings::kWrapBookmarks));
  EXPECT_EQ(gutterWrapSymbol(window->primaryView), bool(settings->Flags3 & EditorSettings::kWrapBookmarks));
  settings->Flags3 = flags3;
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t optionFlags = options->Flags40;
  window->viewCommands().toggleLineHighlighting();
  EXPECT_EQ(options->Flags40, optionFlags ^ EditorOptionsRecord::kLineHighlighting);
  EXPECT_EQ(window->viewCommands().LineHighlightButton->isChecked(),
            bool(options->Flags40 & EditorOptionsRecord::kLineHighlighting));
  options->Flags40 = optionFlags;
}

TEST_F(MainWindowViewTest, SavedLayoutLoadedOnlyWhenStored) {
  settings->Flags3 |= EditorSettings::kStructureView;
  window->applyViewSettings(0);
  ASSERT_EQ(window->dockWidgetArea(window->structureDock), Qt::RightDockWidgetArea);
  // No stored layout: nothing moves.
  EXPECT_EQ(window->docking().loadLayout(0), 0);
  EXPECT_EQ(window->dockWidgetArea(window->structureDock), Qt::RightDockWidgetArea);
  // A layout with the panel at the left, stored and loaded back.
  window->addDockWidget(Qt::LeftDockWidgetArea, window->structureDock);
  const QByteArray layout = window->saveState();
  window->addDockWidget(Qt::RightDockWidgetArea, window->structureDock);
  {
    Registry registry;
    ASSERT_TRUE(registry.openKey(MainWindow::kInterfaceKey, true));
    registry.writeBinaryData(MainWindow::kLayoutValue, std::string_view(layout.constData(), size_t(layout.size())));
  }
  window->docking().loadLayout(0x1);
  EXPECT_EQ(window->dockWidgetArea(window->structureDock), Qt::LeftDockWidgetArea);
  window->addDockWidget(Qt::RightDockWidgetArea, window->structureDock);
  settings->Flags3 &= ~EditorSettings::kStructureView;
  window->applyViewSettings(0);
}

TEST_F(MainWindowViewTest, ResultTreesJumpToTheirMessages) {
  window->jumps.clear();
  QTreeWidget* tree = window->ResultsTreeViewNew;
  window->resultsTreeClicked(tree);
  window->groupedTreeDoubleClicked(tree);
  EXPECT_EQ(window->jumps, (std::vector<std::pair<QObject*, int>>{{tree, 1}, {tree, 2}}));
}

TEST_F(MainWindowViewTest, DragAndDropWindowHiddenAndShownAgain) {
  QWidget* made = nullptr;
  DragDropCommands::setDragDropWindowFactory([&made](QWidget* owner) {
    made = new QWidget(owner, Qt::Tool);
    return made;
  });
  settings->Flags40 &= ~EditorSettings::kDragDropWindow;
  window->dragDropCommands().toggleDragDropWindow();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isVisible());
  window->dragDropCommands().hideDragDropWindow();
  EXPECT_FALSE(settings->Flags40 & EditorSettings::kDragDropWindow);
  EXPECT_FALSE(made->isVisible());
  window->dragDropCommands().toggleDragDropWindow();
  EXPECT_TRUE(made->isVisible());
  window->dragDropCommands().hideDragDropWindow();
  DragDropCommands::setDragDropWindowFactory({});
  // The options for dropped files flip their bits.
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t flags = options->Flags40;
  window->dragDropCommands().toggleValidateDroppedFiles();
  window->dragDropCommands().toggleToolOnDroppedFiles();
  EXPECT_EQ(options->Flags40, flags ^ (EditorOptionsRecord::kValidateDroppedFiles |
                                       EditorOptionsRecord::kToolOnDroppedFiles));
  options->Flags40 = flags;
}

TEST_F(MainWindowViewTest, OpenDocumentsColumnsSizedToTheirContents) {
  QTreeWidget* list = window->OpenedListView;
  list->clear();
  auto* row = new QTreeWidgetItem(list, QStringList{QStringLiteral("a-rather-long-document-name.html"),
                                                   QStringLiteral("3 errors"), QStringLiteral("HTML"),
                                                   QStringLiteral("/srv/site/a-rather-long-document-name.html")});
  for (int column = 0; column < list->columnCount(); ++column) list->setColumnWidth(column, 20);
  window->openDocumentsCommands().autoSizeColumns();
  const QFontMetrics metrics(list->font());
  for (int column = 0; column < list->columnCount(); ++column)
    EXPECT_GE(list->columnWidth(column), metrics.horizontalAdvance(row->text(column))) << column;
  list->clear();
}

TEST_F(MainWindowViewTest, PanelsBehindAnotherTabStayOn) {
  settings->Flags3 |= EditorSettings::kStructureView | EditorSettings::kOpenDocumentsPane;
  window->applyViewSettings(0);
  window->tabifyDockWidget(window->structureDock, window->openDocumentsDock);
  window->structureDock->raise();
  QCoreApplication::processEvents();
  window->openDocumentsDock->raise();
  QCoreApplication::processEvents();
  EXPECT_TRUE(settings->Flags3 & EditorSettings::kStructureView);
  EXPECT_TRUE(settings->Flags3 & EditorSettings::kOpenDocumentsPane);
  settings->Flags3 &= ~(EditorSettings::kStructureView | EditorSettings::kOpenDocumentsPane);
  window->applyViewSettings(0);
}

TEST_F(MainWindowViewTest, MessageWindowTitleNamesTheCurrentDocument) {
  openText(u"<p>x</p>", u"/tmp/page.html");
  StrStoreW title(u"");
  window->getViewTitle(window->ResultsMessageEdit, title, 1);
  EXPECT_EQ(title.toU16String().rfind(u"Message(s) from ", 0), 0u);
  EXPECT_NE(title.toU16String().find(u"page.html"), std::u16string::npos);
}

}  // namespace
}  // namespace orvane::test
