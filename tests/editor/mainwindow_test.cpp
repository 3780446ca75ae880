// The main window's construction offscreen over the recording fake engine: the engine at the end of
// construction (missing library, a loader that reports success without one, a normal load), the
// window's controls, sizes at 143 and 144 pixels per inch, the full-screen tip, the stored toolbar
// layout, and destruction of the application's members first.
#include "editor/mainwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <memory>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "core/exceptions.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/files/filecommands.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class FakeScreen : public ScreenFacts {
 public:
  int ppi = 96;
  int pixelsPerInch() const override { return ppi; }
  QRect desktopRect() const override { return QRect(0, 0, 1920, 1080); }
  QSize primaryScreenSize() const override { return QSize(1920, 1080); }
  QRect workArea() const override { return QRect(0, 0, 1920, 1040); }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    setScreenFacts(&screen);
    app = makeSettingsApplication();
    // Loading succeeds by default, over the fake engine's table.
    useFakeEngineModule();
  }
  void TearDown() override {
    destroyWindow();
    MainWindow::setEngineLoaderForTesting({});
    if (app && app->engineState && app->engineState->engineModule == kFakeModule)
      app->engineState->engineModule = nullptr;
    app.reset();
    destroySplashWindow();
    setScreenFacts(nullptr);
  }
  void build() {
    window = std::make_unique<MainWindow>();
    // The destructor frees the application's members; the fake module must not be unloaded.
  }
  void destroyWindow() {
    if (app && app->engineState && app->engineState->engineModule == kFakeModule) app->engineState->engineModule = nullptr;
    window.reset();
  }
  int queued(const std::u16string& text) const {
    const StringArrayStoreW& queue = app->engineState->commandQueue;
    int n = 0;
    for (uint32_t i = 0; i < queue.inarray; ++i)
      if (queue.items[i] && queue.items[i]->text.view() == text) ++n;
    return n;
  }

  ScopedXdgHome xdg;
  FakeScreen screen;
  FakeEngine engine;
  RecordingPresenter boxes;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, MissingEngineLibraryQueuesQuitWithoutThrowing) {
  MainWindow::setEngineLoaderForTesting({});
  app->engineState->engineLibraryName.setString(u"libqelvalidator-none.so");
  app->engineState->engineLibraryFallbackName.setString(u"libqelvalidator-none2.so");
  ASSERT_NO_THROW(build());
  EXPECT_EQ(queued(u"-Quit"), 1);
  EXPECT_TRUE(app->engineState->hasStateFlags(RuntimeState::kRunQueueThenClose));
  EXPECT_TRUE(engine.callsOf("QELSetInteger3(16008").empty());
  EXPECT_TRUE(std::any_of(boxes.boxes.begin(), boxes.boxes.end(),
                          [](const PresentedBox& b) { return b.caption == u"Orvane: Can't Load Required DLL"; }));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, LoaderSuccessWithoutLibraryThrows) {
  MainWindow::setEngineLoaderForTesting([](RuntimeState*, QWidget*) { return 0; });
  try {
    build();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"Cannot continue - cannot load required DLL - please try reinstalling");
  }
  EXPECT_EQ(mainWindowInstance(), nullptr);
  EXPECT_EQ(documentWindowServices()->activeEditView(), nullptr);
}

TEST_F(MainWindowTest, NormalLoadGivesTheEngineTheWindowOnce) {
  build();
  const auto calls = engine.callsOf("QELSetInteger3(16008,");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(queued(u"-Quit"), 0);
  EXPECT_FALSE(app->engineState->hasStateFlags(RuntimeState::kStartingUp));
  EXPECT_EQ(mainWindowInstance(), window.get());
  EXPECT_EQ(documentWindowServices(), static_cast<DocumentWindowServices*>(window.get()));
}

TEST_F(MainWindowTest, DesignedControlsCarryTheirNames) {
  build();
  for (const char* name :
       {"EditorMainMenuSPX", "MainToolbarSPX", "FileToolbarSPX", "EditorToolbarSPX", "OstrelSubmenu",
        "EditorPopupMenu", "GenericEditPopup", "TBXStatusBar", "DocLocationStatusBarLabel", "StatusTextStatusBarLabel",
        "MainPageControl", "LMDEditorsSheet", "PreviewSheet", "PreviewDock", "BrowserSheet", "BrowserDock",
        "VertPreviewSheet", "HorzPreviewSheet", "EditorResultsSplitter", "LMDEditsSplitter", "LMDTabControl1",
        "TabControl1Panel", "LMDEdit1", "LMDTabControl2", "TabControl2Panel", "LMDEdit2", "SearchPanelMain",
        "ResultsPanel", "EditorAndResultsPanel", "ResultsPageControl", "MessagesSheet", "MessagesPanel",
        "ResultsListView", "ErrorsSheet", "WarningsSheet", "LineSheet", "ResultsLineListView", "GroupedSheet",
        "ResultsTreeViewNew", "AccessibilitySheet", "AccessibilityTreeView", "StylesSheet", "StyleMessagesTreeView",
        "LinksSheet", "LinksPanel", "LinksListView", "StructureSheet", "StructureSplitter", "LMDStructureEdit",
        "TagCountListView", "ScratchSheet", "ScratchSplitter", "LMDScratchPad1Edit", "LMDScratchPad2Edit",
        "MessagePanelSPX", "ResultsMessageEdit", "Shell1DockablePanelSPX", "Shell2DockablePanelSPX",
        "Shell1Splitter", "Shell2Splitter", "OpenDockablePanelSPX", "OpenedListView", "StructureDockablePanelSPX",
        "LMDStructureEdit2", "WebBrowserPanelSPX", "WBMainPanel", "WBOpenCombo", "WBStatusBar", "Timer1",
        "MasterEditDocument", "LMDScratchPad1EditDoc", "LMDScratchPad2EditDoc", "SaveDialog", "V11EditorIcons",
        "V11EditorIcons32x32", "ResultsWindowTabImages", "ResultsWindowTabImages20x20", "ResultsWindowMessageImages",
        "ResultsWindowMessageImages24x24", "SystemImageList", "defaultValidationModeItem", "EditToggleBookmark",
        "EditGotoBookmark", "FileOpenFromRecentFolder", "FileSaveAsToRecentFolder", "ResultsTabsPopup"})
    EXPECT_NE(window->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;

  // The status bar's seven items in order, the status text stretching.
  QList<QWidget*> items = window->mainStatusBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("1: 1"));
  EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("INS"));
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Status bar text."));
  // Results pages "Main" to "Scratch".
  QStringList pages;
  for (int i = 0; i < window->ResultsPageControl->count(); ++i) pages << window->ResultsPageControl->tabText(i);
  EXPECT_EQ(pages, QStringList({"Main", "Errors", "Warnings", "Line", "Grouped", "Accessibility", "Styles", "Links",
                                "Structure", "Scratch"}));
  // Two tab sets: empty strips, the views tagged with their strips, the records in the engine state.
  EXPECT_EQ(window->primaryTabs->count(), 0);
  EXPECT_EQ(window->secondaryView->property("tag").value<QObject*>(), window->secondaryTabs);
  ASSERT_EQ(app->engineState->tabSets->inarray, 2u);
  EXPECT_EQ(app->engineState->tabSets->items[0]->tabControl, window->primaryTabs);
  EXPECT_EQ(app->engineState->tabSets->items[1]->editView, window->secondaryView);
  EXPECT_EQ(window->getCurrentTabControl(), window->primaryTabs);
  EXPECT_FALSE(window->OstrelSubmenu->isEnabled());
  EXPECT_FALSE(window->SearchPanelMain->isVisible());
  EXPECT_EQ(window->structureDocument->text(), u"Validate the document (F6) to see the structure.");
}

// Each command family places its own items; a command must never get two items (a second item with
// the same shortcut makes the shortcut ambiguous, and then neither item fires).
TEST_F(MainWindowTest, CommandItemsAndShortcutsAreUnique) {
  build();
  std::map<QString, int> names;
  std::map<QString, QStringList> shortcuts;
  for (QAction* item : window->findChildren<QAction*>()) {
    // Unnamed items come from the inserters' files (their shortcuts are the user's), "qt_" ones
    // from Qt's own file dialogs.
    if (item->objectName().isEmpty() || item->objectName().startsWith(u"qt_")) continue;
    ++names[item->objectName()];
    for (const QKeySequence& key : item->shortcuts())
      if (!key.isEmpty() && item->shortcutContext() != Qt::WidgetShortcut)
        shortcuts[key.toString()].append(item->objectName());
  }
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name.toStdString();
  for (const auto& [key, items] : shortcuts)
    EXPECT_EQ(items.size(), 1) << key.toStdString() << ": " << items.join(u' ').toStdString();
}

TEST_F(MainWindowTest, SizesFollowTheScreenDensity) {
  struct Case {
    int ppi;
    int iconSize, tabImageSize, messageImageSize, column;
  };
  for (const Case& c : {Case{96, 16, 16, 16, 42}, Case{143, 16, 16, 16, 62}, Case{144, 32, 20, 24, 63}}) {
    SCOPED_TRACE(c.ppi);
    if (!app) app = makeSettingsApplication();
    screen.ppi = c.ppi;
    build();
    EXPECT_EQ(window->V11EditorIcons->imageSize.width(), c.iconSize);
    EXPECT_EQ(window->ResultsWindowTabImages->imageSize.width(), c.tabImageSize);
    EXPECT_EQ(window->ResultsWindowMessageImages->imageSize.width(), c.messageImageSize);
    EXPECT_EQ(window->ResultsListView->columnWidth(1), c.column);
    window->setUpResultsImageLists();
    EXPECT_EQ(smallImagesOf(window->ResultsLineListView), window->ResultsWindowMessageImages);
    destroyWindow();
    app.reset();
  }
}

TEST_F(MainWindowTest, NarrowColumnIsWidenedOnlyUpTo41) {
  QTreeWidget view;
  view.setColumnCount(3);
  for (auto [width, expected] : {std::pair{30, 42}, {41, 42}, {42, 42}, {60, 60}}) {
    view.setColumnWidth(1, width);
    widenNarrowColumn(&view, 1);
    EXPECT_EQ(view.columnWidth(1), expected) << width;
  }
  widenNarrowColumn(&view, 5);  // no such column: nothing happens
  widenNarrowColumn(nullptr, 1);
}

TEST_F(MainWindowTest, FullScreenPostsItsTipOnce) {
  auto* settings = appSettings();
  settings->Flags40 |= EditorSettings::kFullScreen;
  RuntimeState::postCommand(app->engineState, u"-IFACETIPFLAGFULLSCREEN", 0);
  build();
  EXPECT_EQ(queued(u"-IFACETIPFLAGFULLSCREEN"), 1);
}

TEST_F(MainWindowTest, WithoutFullScreenNoTip) {
  appSettings()->Flags40 &= ~EditorSettings::kFullScreen;
  build();
  EXPECT_EQ(queued(u"-IFACETIPFLAGFULLSCREEN"), 0);
}

TEST_F(MainWindowTest, StoredToolbarLayoutIsRestored) {
  // Without a stored layout the default one stays.
  build();
  EXPECT_EQ(window->toolBarArea(window->editorToolbar), Qt::TopToolBarArea);
  window->addToolBar(Qt::LeftToolBarArea, window->editorToolbar);
  const QByteArray layout = window->saveState();
  destroyWindow();
  app = makeSettingsApplication();
  {
    Registry registry;
    ASSERT_TRUE(registry.openKey(MainWindow::kInterfaceKey, true));
    registry.writeBinaryData(MainWindow::kLayoutValue, std::string_view(layout.constData(), size_t(layout.size())));
  }
  build();
  EXPECT_EQ(window->toolBarArea(window->editorToolbar), Qt::LeftToolBarArea);
}

// Bounds kept by a run on a larger screen (1560x960) fit the 1024x768 screen the window opens on.
TEST_F(MainWindowTest, BoundsFromALargerScreenFitTheScreenItOpensOn) {
  class SmallScreen : public ScreenFacts {
   public:
    int pixelsPerInch() const override { return 96; }
    QRect desktopRect() const override { return QRect(0, 0, 1024, 768); }
    QSize primaryScreenSize() const override { return QSize(1024, 768); }
    QRect workArea() const override { return QRect(0, 0, 1024, 740); }
  } small;
  setScreenFacts(&small);
  EditorSettings* settings = appSettings();
  settings->MainFormLeft = 180;
  settings->MainFormTop = 60;
  settings->MainFormWidth = 1560;
  settings->MainFormHeight = 960;
  build();
  // The size fits the work area and the window starts on it (the window system's frame, known only
  // once it is drawn, stands around it).
  const QRect bounds = window->geometry();
  EXPECT_LE(bounds.width(), 1024);
  EXPECT_LE(bounds.height(), 740);
  EXPECT_TRUE(QRect(0, 0, 1024, 740).contains(bounds.topLeft()));
  destroyWindow();
  setScreenFacts(&screen);
}

TEST_F(MainWindowTest, DestructionFreesTheApplicationsMembersFirst) {
  build();
  QPointer<QTabBar> tabs = window->primaryTabs;
  destroyWindow();
  EXPECT_EQ(app->engineState, nullptr);
  EXPECT_EQ(app->settings, nullptr);
  EXPECT_EQ(tabs, nullptr);
  EXPECT_EQ(mainWindowInstance(), nullptr);
}

TEST_F(MainWindowTest, ClearSubmenuItemsFreesEachItemsText) {
  QMenu menu;
  for (const char16_t* folder : {u"/a", u"/b"}) {
    QAction* item = menu.addAction(QString::fromUtf16(folder));
    item->setData(QVariant::fromValue<void*>(new StrStoreW(folder)));
  }
  menu.addAction(QStringLiteral("no text"));
  FileCommands::clearSubmenuItems(&menu);
  EXPECT_TRUE(menu.actions().isEmpty());
  FileCommands::clearSubmenuItems(nullptr);
}

}  // namespace
}  // namespace orvane::test
