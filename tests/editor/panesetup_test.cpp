// The panes and toolbars set-up on a plain main window: column-width texts (the pure rules and a
// real file list), the document tabs' multi-line rule and handlers, the result trees' rows and
// handlers, page controls, panels, list views, enabling both windows and the engine dialogs' owner.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editviewsetup.h"
#include "editor/panesetup.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace {

class FixedScreen : public ScreenFacts {
 public:
  explicit FixedScreen(int ppi) : ppi_(ppi) {}
  int pixelsPerInch() const override { return ppi_; }
  QRect desktopRect() const override { return {0, 0, 1920, 1080}; }
  QSize primaryScreenSize() const override { return {1920, 1080}; }
  QRect workArea() const override { return {0, 0, 1920, 1040}; }

 private:
  int ppi_;
};

// A plain main window with the controls the set-up is handed, answering as the window does.
class PaneWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  PaneWindow() {
    for (auto*& tree : trees) tree = new QTreeWidget(&window);
    aboutItem = new QAction(QStringLiteral("About"), &wizard);
  }
  QWidget* mainWindowWidget() override { return hasWindow ? &window : nullptr; }
  QWidget* batchWizardWindow() override { return hasWizard ? &wizard : nullptr; }
  QObject* batchWizardHelpAbout() override { return aboutItem; }
  QMenu* popupMenu(PopupMenu which) override { return &menus[int(which)]; }
  QTreeWidget* resultView(ResultView which) override {
    switch (which) {
      case ResultView::Grouped: return trees[0];
      case ResultView::Styles: return trees[1];
      case ResultView::Accessibility: return trees[2];
      default: return nullptr;
    }
  }
  void TabControlChange(QTabBar*) override { log.push_back("tab change"); }
  void tabBarMousePressed(QTabBar*, QMouseEvent*) override { log.push_back("tab mouse down"); }
  void openFromFileList(QTreeView*, const QModelIndex&) override { log.push_back("list open"); }
  void resultsTreeSelectionChanged(QTreeWidget*) override { log.push_back("tree change"); }
  void resultsTreeClicked(QTreeWidget*) override { log.push_back("tree click"); }
  void groupedTreeDoubleClicked(QTreeWidget*) override { log.push_back("tree double click"); }

  QMainWindow window;
  QWidget wizard;
  QAction* aboutItem;
  QTreeWidget* trees[3];
  QMenu menus[4];
  bool hasWindow = true;
  bool hasWizard = true;
  std::vector<std::string> log;
};

class PaneSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    setScreenFacts(&screen96);
    settings = new EditorSettings(&chain, nullptr);
    app.settings = settings;
  }
  void TearDown() override {
    setScreenFacts(nullptr);
    setDocumentWindowServices(nullptr);
  }

  orvane::test::ScopedXdgHome xdg;
  RegistryKeyChain chain{true};
  EditorApplication app{&editorApplication};
  EditorSettings* settings = nullptr;
  FixedScreen screen96{96};
  FixedScreen screen144{144};
  PaneWindow form;
};

std::string text(const StrStoreExW& s) { return QString::fromStdU16String(s.text.toU16String()).toStdString(); }

StrStoreExW widthText(const char16_t* t) {
  StrStoreExW out;
  out.text.setString(t);
  return out;
}

// ---- Column widths ----

TEST_F(PaneSetup, ColumnWidthTextRules) {
  struct Case {
    const char16_t* text;
    int columns;
    int ppi;
    std::optional<int> sort;
    std::vector<std::optional<int>> widths;
  };
  const std::optional<int> none;
  const Case cases[] = {
      {u"1,7,2,-1,-1,200,80,120,150,", 4, 96, 2, {200, 80, 120, 150}},
      {u"1,5,0,-1,-1,300,4,", 4, 96, none, {300, none, none, none}},      // 4 is not above 5
      {u"1,4,2,-1,-1,200,", 4, 96, none, {}},                              // fewer than 5 values
      {u"1,7,2,-1,-1,200,80,120,150,", 3, 96, none, {}},                   // fewer than 4 columns
      {u"1,6,1,-1,-1,1024,1023,6,", 4, 96, 1, {none, 1023, 6, none}},      // 1024 is too wide
      {u"1,6,1,-1,-1,1500,6,7,", 4, 144, 1, {1500, none, none, none}},     // scaled: above 7, below 1536
      {u"1,5,9,-1,-1,100,100,", 4, 96, none, {100, 100, none, none}},  // sort beyond the columns
      {u"1,5,-3,-1,-1,100,100,", 4, 96, -3, {100, 100, none, none}},
      {u"1,5,4,-1,-1,100,100,", 4, 96, 4, {100, 100, none, none}},
      {u"1,5,-4,-1,-1,100,100,", 4, 96, -4, {100, 100, none, none}},
      {u"1,9,1,-1,-1,10,20,30,40,50,60,", 4, 96, 1, {10, 20, 30, 40}},   // surplus widths ignored
      {u"1,9,1,-1,-1,100,x,", 4, 96, none, {}},                             // 4 values before the fault
      {u"1,9,1,-1,-1,100,110,x", 4, 96, 1, {100, 110, none, none}},        // the values before it count
      {u"2,5,1,-1,-1,100,100,", 4, 96, none, {}},                               // another version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    const ColumnRestore restore = columnsFromWidthText(widthText(c.text), c.columns, c.ppi);
    EXPECT_EQ(restore.sortColumn, c.sort);
    if (c.widths.empty()) {
      for (const auto& width : restore.widths) EXPECT_FALSE(width);
    } else {
      EXPECT_EQ(restore.widths, c.widths);
    }
  }
  StrStoreExW out;
  columnWidthText(2, {200, 80, 120, 150}, out);
  EXPECT_EQ(text(out), "1,7,2,-1,-1,200,80,120,150,");
}

TEST_F(PaneSetup, AFileListSavesAndRestoresItsColumns) {
  QTreeView saved(&form.window);
  setUpFileList(&saved);
  auto* model = qobject_cast<QFileSystemModel*>(saved.model());
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->filter() & QDir::Hidden);
  ASSERT_EQ(model->columnCount(), 4);
  const int widths[] = {200, 80, 120, 150};
  for (int i = 0; i < 4; ++i) saved.header()->resizeSection(i, widths[i]);
  setFileListSortColumn(&saved, 2);
  StrStoreExW columns = widthText(u"before");
  saveFileListColumns(&saved, columns);
  EXPECT_EQ(text(columns), "1,7,2,-1,-1,200,80,120,150,");
  saveFileListColumns(nullptr, columns);
  EXPECT_EQ(text(columns), "1,7,2,-1,-1,200,80,120,150,");

  QTreeView restored(&form.window);
  setUpFileList(&restored);
  restoreFileListColumns(&restored, columns);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(restored.header()->sectionSize(i), widths[i]);
  EXPECT_EQ(restored.header()->sortIndicatorSection(), 1);
  EXPECT_EQ(restored.header()->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(shellListSortColumn(&restored), 2);
  setFileListSortColumn(&restored, -4);
  EXPECT_EQ(shellListSortColumn(&restored), -4);

  EXPECT_EQ(restored.selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(restored.focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(popupMenuOf(&restored), &form.menus[int(DocumentWindowServices::PopupMenu::ShellList)]);
  emit restored.doubleClicked(QModelIndex());
  EXPECT_EQ(form.log, std::vector<std::string>{"list open"});

  QTreeView tree(&form.window);
  setupShellTree(&tree);
  auto* folders = qobject_cast<QFileSystemModel*>(tree.model());
  ASSERT_NE(folders, nullptr);
  EXPECT_FALSE(folders->filter() & QDir::Files);
  EXPECT_TRUE(tree.isColumnHidden(1));
  EXPECT_TRUE(tree.isHeaderHidden());
}

// ---- Document tabs ----

TEST_F(PaneSetup, DocumentTabsAndTheMultiLineRule) {
  EXPECT_TRUE(documentTabsMultiLine(EditorSettings::kMultiLineTabs, 100, 100));
  EXPECT_FALSE(documentTabsMultiLine(EditorSettings::kMultiLineTabs, 101, 100));
  EXPECT_FALSE(documentTabsMultiLine(0, 1, 100));

  QTabBar tabs(&form.window);
  tabs.addTab(QStringLiteral("old"));
  settings->Flags5 |= EditorSettings::kMultiLineTabs;
  setupDocumentTabs(&tabs, 1);
  EXPECT_EQ(tabs.count(), 0);
  EXPECT_TRUE(tabs.isMovable());
  EXPECT_EQ(tabs.shape(), QTabBar::RoundedSouth);
  EXPECT_EQ(tabs.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(popupMenuOf(&tabs), &form.menus[int(DocumentWindowServices::PopupMenu::Editor)]);
  EXPECT_TRUE(documentTabsMultiLine(&tabs));

  settings->Flags5 &= ~EditorSettings::kMultiLineTabs;
  setupDocumentTabs(&tabs, 2);
  EXPECT_FALSE(documentTabsMultiLine(&tabs));
  setupDocumentTabs(&tabs, 1);  // again: one handler each
  tabs.addTab(QStringLiteral("a"));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&tabs, &press);
  EXPECT_EQ(form.log, (std::vector<std::string>{"tab change", "tab mouse down"}));
  setupDocumentTabs(nullptr, 1);
}

// ---- Result trees ----

TEST_F(PaneSetup, ResultTreesGetTheirRowsAndHandlers) {
  EXPECT_EQ(setupTreeViews(nullptr, 1, 16), -1);
  EXPECT_EQ(setupTreeViews(nullptr, 0x10, 0), 0);
  for (QTreeWidget* tree : form.trees) {
    EXPECT_EQ(resultTreeRowHeight(tree), 16);
    EXPECT_EQ(tree->indentation(), 19);
    EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(popupMenuOf(tree), &form.menus[int(DocumentWindowServices::PopupMenu::Results)]);
  }
  setScreenFacts(&screen144);
  EXPECT_EQ(setupTreeViews(form.trees[1], 2, 19), 0);
  EXPECT_EQ(resultTreeRowHeight(form.trees[1]), 28);
  EXPECT_EQ(form.trees[1]->indentation(), 28);
  EXPECT_EQ(setupTreeViews(form.trees[1], 2, 0), 0);
  EXPECT_EQ(resultTreeRowHeight(form.trees[1]), 24);

  QTreeWidget* grouped = form.trees[0];
  auto* group = new QTreeWidgetItem(grouped, QStringList{QStringLiteral("<b>Tags &amp; more</b>")});
  group->setData(0, kResultTreeRichText, true);
  auto* message = new QTreeWidgetItem(group, QStringList{QStringLiteral("<i>as written</i>")});
  grouped->resize(300, 200);
  grouped->expandAll();
  const QPixmap shot = grouped->grab();  // paints both kinds of row
  EXPECT_FALSE(shot.isNull());
  grouped->setCurrentItem(message);
  emit grouped->itemClicked(message, 0);
  emit grouped->itemDoubleClicked(message, 0);
  EXPECT_EQ(form.log, (std::vector<std::string>{"tree change", "tree click", "tree double click"}));

  clearListView(grouped);
  EXPECT_EQ(grouped->topLevelItemCount(), 0);
  clearListView(nullptr);
}

// ---- Page controls, toolbars, panels, windows ----

TEST_F(PaneSetup, PageControlsToolbarsAndPanels) {
  QTabWidget results(&form.window), main(&form.window);
  results.setTabPosition(QTabWidget::South);
  EXPECT_EQ(scaleTabControlMetrics(nullptr, 8), -1);
  EXPECT_EQ(scaleTabControlMetrics(&results, 8), 0);
  EXPECT_EQ(results.tabPosition(), QTabWidget::North);
  EXPECT_EQ(results.tabShape(), QTabWidget::Rounded);
  EXPECT_EQ(scaleTabControlMetrics(&main, 0x10), 0);
  EXPECT_EQ(main.tabShape(), QTabWidget::Triangular);

  QToolBar menuHolder(&form.window), tools(&form.window);
  setupToolbar(&menuHolder, 1);
  setupToolbar(&tools, 8);
  EXPECT_FALSE(menuHolder.toggleViewAction()->isVisible());
  EXPECT_TRUE(tools.toggleViewAction()->isVisible());
  QMenuBar menuBar(&form.window);
  setupToolbar(&menuBar, 1);
  EXPECT_FALSE(menuBar.isNativeMenuBar());
  setupToolbar(static_cast<QToolBar*>(nullptr), 1);

  QDockWidget panel(&form.window);
  scaleTitleBarButtons(&panel);
  EXPECT_EQ(titleBarButtonSize(&panel), 0);
  setScreenFacts(&screen144);
  scaleTitleBarButtons(&panel);
  EXPECT_EQ(titleBarButtonSize(&panel), 28);
  scaleTitleBarButtons(nullptr);
}

TEST_F(PaneSetup, BothWindowsAndTheOwnerOfEngineDialogs) {
  setMainWindowsEnabled(false);
  EXPECT_FALSE(form.window.isEnabled());
  EXPECT_FALSE(form.wizard.isEnabled());
  setMainWindowsEnabled(true);
  EXPECT_TRUE(form.window.isEnabled());
  EXPECT_TRUE(form.wizard.isEnabled());

  const intptr_t window = reinterpret_cast<intptr_t>(&form.window);
  const intptr_t wizard = reinterpret_cast<intptr_t>(&form.wizard);
  QAction other;
  EXPECT_EQ(getOwnerWindowHandle(form.aboutItem, 0), 0);
  EXPECT_EQ(getOwnerWindowHandle(form.aboutItem, 1), wizard);
  EXPECT_EQ(getOwnerWindowHandle(&other, 1), window);
  EXPECT_EQ(getOwnerWindowHandle(nullptr, 1), window);
  form.hasWizard = false;
  EXPECT_EQ(getOwnerWindowHandle(form.aboutItem, 1), window);
  form.hasWindow = false;
  EXPECT_EQ(getOwnerWindowHandle(form.aboutItem, 1), 0);
  setMainWindowsEnabled(false);  // neither window: nothing
}

}  // namespace
