// The View menu's display toggles, the Edit menu's Fold submenu, the clicks on the status bar's
// position and INS fields, the splitters' remembered positions and the Clear Highlights command.
// A toggle flips one bit of a settings word and has the window apply the settings again; the bit
// is what the settings keep between runs and what the menus show as a check mark.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/editingcommands.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainwindow.h"

namespace {

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// A splitter's first pane as a percentage of the whole (the form the settings keep).
int firstPanePercent(const QSplitter* splitter) {
  const QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return -1;
  const int total = sizes.at(0) + sizes.at(1);
  if (total <= 0) return -1;
  return (sizes.at(0) * 100 + total / 2) / total;
}

// The status bar's fields are labels: their clicks come through an event filter.
class StatusFieldClicks : public QObject {
 public:
  StatusFieldClicks(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) window_->EditorStatusBarLabelClick(watched);
    return false;
  }

 private:
  MainWindow* window_;
};

// The second scratch pad keeps a least width.
class ScratchPadWidth : public QObject {
 public:
  ScratchPadWidth(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) window_->scratchPadView2Resized();
    return false;
  }

 private:
  MainWindow* window_;
};

}  // namespace

void MainWindow::setUpViewToggles() {
  struct Toggle {
    const char* name;
    void (MainWindow::*handler)();
    const char* hint;
  };
  const Toggle toggles[] = {
      {"ViewLineNumbers", &MainWindow::ViewLineNumbersClick, "Toggle whether line numbers are shown."},
      {"ViewLineNumbersBtn", &MainWindow::ViewLineNumbersClick, "Show/Hide Line Numbers"},
      {"ViewGutterBtn", &MainWindow::ViewGutterClick, "Show/Hide Gutter"},
      {"ViewRightMargin", &MainWindow::ViewRightMarginClick,
       "Toggle whether the vertical line that shows the right margin is visible."},
      {"ViewSpecialSymbols", &MainWindow::ViewSymbolsButtonClick,
       "Toggle whether tabs, spaces and line ends are shown as symbols."},
      {"ViewSymbolsBtn", &MainWindow::ViewSymbolsButtonClick, "Show/Hide Special Symbols"},
      {"ViewSplitView", &MainWindow::ViewSplitViewClick, "Toggle split view mode. (F10)"},
      {"ViewSplitViewBtn", &MainWindow::ViewSplitViewClick, "Toggle Split View (F10)"},
      {"ViewHorzSplit", &MainWindow::ViewHorzSplitBtnClick, "Toggle horizontal or vertical split when in split view."},
      {"ViewHorzSplitBtn", &MainWindow::ViewHorzSplitBtnClick, "Toggle Horizontal or Vertical Split for Split View"},
      {"ViewFoldBar", &MainWindow::ViewFoldBarClick, "Toggle whether the code folding bar is shown."},
      {"ViewBookmarkGutter", &MainWindow::ViewBookmarkGutterClick,
       "Toggle whether the editor's bookmark gutter is visible. This gutter is useful when using bookmarks."},
      {"ViewMultiLineTabs", &MainWindow::ViewMultiLineTabsClick,
       "Toggle between single-line or multiple-line document selection tabs."},
  };
  for (const Toggle& toggle : toggles) {
    QAction* item = commandItem(toggle.name);
    if (!item) item = findChild<QAction*>(QString::fromLatin1(toggle.name));
    if (!item) continue;
    item->setToolTip(tr(toggle.hint));
    item->setStatusTip(tr(toggle.hint));
    connect(item, &QAction::triggered, this, toggle.handler);
  }
  // The gutter's own switch is kept for the settings; the bookmark and fold gutters replace it, so
  // its button and its View menu item stay hidden (the item also disabled).
  if (QAction* gutter = commandItem("ViewGutterBtn")) gutter->setVisible(false);
  auto* viewGutter = new QAction(tr("&Gutter"), ViewMenu);
  viewGutter->setObjectName(QStringLiteral("ViewGutter"));
  const QString gutterHint =
      tr("Toggle whether the editor's gutter is visible. The gutter is most useful when using bookmarks.");
  viewGutter->setToolTip(gutterHint);
  viewGutter->setStatusTip(gutterHint);
  viewGutter->setCheckable(true);
  viewGutter->setVisible(false);
  viewGutter->setEnabled(false);
  ViewMenu->addAction(viewGutter);
  connect(viewGutter, &QAction::triggered, this, &MainWindow::ViewGutterClick);

  // The View menu's Menus submenu.
  auto* menus = new QMenu(tr("&Menus"), ViewMenu);
  menus->setObjectName(QStringLiteral("ViewMenus"));
  ViewMenu->insertMenu(findChild<QMenu*>(QStringLiteral("ViewToolbars"))
                           ? findChild<QMenu*>(QStringLiteral("ViewToolbars"))->menuAction()
                           : nullptr,
                       menus);
  auto menuItem = [this, menus](const char* name, const QString& caption, const QString& hint,
                                void (MainWindow::*handler)()) {
    auto* item = new QAction(caption, menus);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    menus->addAction(item);
    connect(item, &QAction::triggered, this, handler);
  };
  menuItem("ViewMenusTag", tr("&Tags"), tr("Toggle whether the Tags Menu is visible."), &MainWindow::ViewMenusTagClick);
  menuItem("ViewMenusDynamicHelp", tr("Dynamic &Help"), tr("Toggle whether the dynamic help option is available."),
           &MainWindow::ViewMenusDynamicHelpClick);
  connect(menus, &QMenu::aboutToShow, this, &MainWindow::ViewMenusPopup);

  // The Fold submenu of the Edit menu (the editor's pop-up menu shows it too).
  // Below the clipboard items: the Fold submenu, Clear Highlights and the bookmark submenus.
  FoldSubmenu = new QMenu(tr("Fol&d"), EditMenu);
  FoldSubmenu->setObjectName(QStringLiteral("FoldSubmenu"));
  EditMenu->addSeparator();
  EditMenu->addMenu(FoldSubmenu);
  connect(EditMenu, &QMenu::aboutToShow, this, &MainWindow::updateFoldMenu);
  struct FoldItem {
    const char* name;
    const char* caption;
    void (MainWindow::*handler)(QObject*);
  };
  const FoldItem folds[] = {
      {"EditFoldFoldAllTopFolds", "Fold All Top Folds", &MainWindow::EditFoldFoldAllTopFoldsClick},
      {"EditFoldFoldAll", "Fold All", &MainWindow::EditFoldFoldAllClick},
      {"EditFoldUnfoldAllTopFolds", "Unfold All Top Folds", &MainWindow::EditFoldUnfoldAllTopFoldsClick},
      {"EditFoldUnfoldAll", "Unfold All", &MainWindow::EditFoldUnfoldAllClick},
      {nullptr, nullptr, nullptr},
      {"EditFoldFoldCurrentTop", "Fold Current Top", &MainWindow::EditFoldFoldCurrentTopClick},
      {"EditFoldFoldAllHere", "Fold All Here", &MainWindow::EditFoldFoldTopsHereClick},
      {"EditFoldFoldTopsHere", "Fold Tops Here", &MainWindow::EditFoldFoldTopsHereClick},
      {"EditFoldUnfoldAllHere", "Unfold All Here", &MainWindow::EditFoldFoldTopsHereClick},
      {"EditFoldUnfoldTopsHere", "Unfold Tops Here", &MainWindow::EditFoldFoldTopsHereClick},
  };
  for (const FoldItem& fold : folds) {
    if (!fold.name) {
      FoldSubmenu->addSeparator();
      continue;
    }
    auto* item = new QAction(tr(fold.caption), FoldSubmenu);
    item->setObjectName(QString::fromLatin1(fold.name));
    FoldSubmenu->addAction(item);
    const auto handler = fold.handler;
    connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
  }
  if (QAction* popupFold = edit_->EditorPopupFoldSubmenu)
    popupFold->setMenu(mirrorMenu(FoldSubmenu, EditorPopupMenu));

  // Clear Highlights.
  auto* clear = new QAction(tr("Clear Highlights"), EditMenu);
  clear->setObjectName(QStringLiteral("EditClearHighlights"));
  clear->setToolTip(tr("Clear any text highlights in the active editor."));
  clear->setStatusTip(clear->toolTip());
  EditMenu->addAction(clear);
  for (QMenu* bookmarks : {edit_->EditToggleBookmark, edit_->EditGotoBookmark}) {
    EditMenu->removeAction(bookmarks->menuAction());
    EditMenu->addAction(bookmarks->menuAction());
  }
  connect(clear, &QAction::triggered, this, &MainWindow::EditClearHighlightsClick);

  // The status bar's fields, the splitters, the main toolbar and the second scratch pad.
  auto* clicks = new StatusFieldClicks(this);
  for (QLabel* field : {DocLocationStatusBarLabel, EditorStatusBarInsOvrLabel}) field->installEventFilter(clicks);
  connect(viewsSplitter, &QSplitter::splitterMoved, this, &MainWindow::viewsSplitterMoved);
  connect(StructureSplitter, &QSplitter::splitterMoved, this, &MainWindow::StructureSplitterChange);
  connect(mainToolbar->toggleViewAction(), &QAction::triggered, this, &MainWindow::mainToolbarClosed);
  scratchPadView2->installEventFilter(new ScratchPadWidth(this));
  connect(MainPageControl, &QTabWidget::currentChanged, this, &MainWindow::updateBrowserViewChecks);
}

// ---- Display toggles ----

bool MainWindow::flipViewBit(uint32_t EditorSettings::*word, uint32_t bit) {
  EditorSettings* settings = appSettings();
  if (!settings) return false;
  settings->*word ^= bit;
  return true;
}

void MainWindow::ViewLineNumbersClick() {
  if (flipViewBit(&EditorSettings::Flags40, EditorSettings::kLineNumbers)) applyViewSettings(4);
}

void MainWindow::ViewGutterClick() {
  if (flipViewBit(&EditorSettings::Flags40, EditorSettings::kGutter)) applyViewSettings(4);
}

void MainWindow::ViewRightMarginClick() {
  if (flipViewBit(&EditorSettings::Flags40, EditorSettings::kRightMargin)) applyViewSettings(4);
}

void MainWindow::ViewSymbolsButtonClick() {
  if (flipViewBit(&EditorSettings::Flags2V45, EditorSettings::kSymbolsButton)) applyViewSettings(4);
}

void MainWindow::ViewSplitViewClick() {
  if (flipViewBit(&EditorSettings::Flags40, 0x8000)) applyViewSettings(0);
  updateBrowserViewChecks();
}

void MainWindow::ViewHorzSplitBtnClick() {
  if (!flipViewBit(&EditorSettings::Flags40, 0x400000)) return;
  if (QAction* button = commandItem("ViewHorzSplitBtn")) button->setChecked(appSettings()->Flags40 & 0x400000);
  applySplitViewSetting();
}

void MainWindow::ViewFoldBarClick() {
  if (flipViewBit(&EditorSettings::Flags4, EditorSettings::kFoldBar)) applyViewSettings(4);
}

void MainWindow::ViewBookmarkGutterClick() {
  if (flipViewBit(&EditorSettings::Flags4, EditorSettings::kBookmarkGutter)) applyViewSettings(4);
}

void MainWindow::ViewMenusTagClick() {
  if (flipViewBit(&EditorSettings::Flags4, EditorSettings::kTagMenu)) updateInterface(0x80000);
}

void MainWindow::ViewMenusDynamicHelpClick() {
  if (flipViewBit(&EditorSettings::Flags5, EditorSettings::kDynamicHelp)) setupDynamicHelpTimer();
}

void MainWindow::ViewMultiLineTabsClick() {
  if (flipViewBit(&EditorSettings::Flags5, EditorSettings::kMultiLineTabs)) updateInterface(0x100000);
}

void MainWindow::ViewMenusPopup() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [this](const char* name, bool on) {
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setChecked(on);
  };
  check("ViewMenusDragAndDrop", settings->Flags4 & 0x1);
  check("ViewMenusTag", settings->Flags4 & EditorSettings::kTagMenu);
  check("ViewMenusDynamicHelp", settings->Flags5 & EditorSettings::kDynamicHelp);
}

void MainWindow::mainToolbarClosed() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags40 = mainToolbar->isHidden() ? (settings->Flags40 & ~EditorSettings::kMainToolbar)
                                              : (settings->Flags40 | EditorSettings::kMainToolbar);
  applyViewSettings(0);
}

void MainWindow::updateBrowserViewChecks() {
  EditorSettings* settings = appSettings();
  if (!settings || !browserDock) return;
  bool shown = settings->Flags40 & 0x100000;
  if (shown) {
    const bool inBrowserSheet = BrowserDock && BrowserDock->isAncestorOf(browserDock);
    const bool inPreviewSheet = PreviewDock && PreviewDock->isAncestorOf(browserDock);
    QWidget* page = MainPageControl->currentWidget();
    if (inBrowserSheet) shown = page == BrowserSheet;
    else if (inPreviewSheet) shown = page == PreviewSheet;
  }
  for (QAction* item : {browserPanel_->ViewWebBrowser, browserPanel_->ViewBrowserBtn})
    if (item) {
      item->setCheckable(true);
      item->setChecked(shown);
    }
}

// ---- Splitters, the scratch pad and the status bar's fields ----

void MainWindow::viewsSplitterMoved() {
  EditorSettings* settings = appSettings();
  const int percent = firstPanePercent(viewsSplitter);
  if (startedUp() && settings && percent >= 0) settings->EditorSplitPositionV16 = percent;
}

void MainWindow::StructureSplitterChange() {
  EditorSettings* settings = appSettings();
  const int percent = firstPanePercent(StructureSplitter);
  if (startedUp() && settings && percent >= 0) settings->StructureSplitPositionV16 = percent;
}

void MainWindow::scratchPadView2Resized() {
  const int least = scaleForDpi(50);
  if (!scratchPadView2 || scratchPadView2->width() >= least || !ScratchSplitter) return;
  QList<int> sizes = ScratchSplitter->sizes();
  if (sizes.size() < 2) return;
  const int missing = least - sizes.at(1);
  if (missing <= 0) return;
  sizes[0] = std::max(0, sizes.at(0) - missing);
  sizes[1] = least;
  ScratchSplitter->setSizes(sizes);
}

void MainWindow::EditorStatusBarLabelClick(QObject* sender) {
  if (sender == DocLocationStatusBarLabel) {
    if (QAction* goToLine = findChild<QAction*>(QStringLiteral("TBXItem5")); goToLine && goToLine->isEnabled())
      goToLine->trigger();
    return;
  }
  if (sender == EditorStatusBarInsOvrLabel && activeEditView_) {
    activeEditView_->setOverwriteMode(!activeEditView_->overwriteMode());
    updateDocumentStatusPanels(0x8, true, false);
  }
}

void MainWindow::EditClearHighlightsClick() {
  if (activeEditView_) activeEditView_->clearHighlight();
}

// ---- Folding ----

void MainWindow::EditFoldFoldAllTopFoldsClick(QObject*) { foldAllIn(activeEditView_, -1, true, true); }
void MainWindow::EditFoldFoldAllClick(QObject*) { foldAllIn(activeEditView_, -1, false, true); }
void MainWindow::EditFoldUnfoldAllTopFoldsClick(QObject*) { foldAllIn(activeEditView_, -1, true, false); }
void MainWindow::EditFoldUnfoldAllClick(QObject*) { foldAllIn(activeEditView_, -1, false, false); }

void MainWindow::EditFoldFoldCurrentTopClick(QObject*) {
  if (!activeEditView_) return;
  const int fold = foldAtCaret(activeEditView_);
  if (fold < 0) {
    systemBeep();
    return;
  }
  foldOne(activeEditView_, fold);
}

void MainWindow::EditFoldFoldTopsHereClick(QObject* sender) {
  if (!activeEditView_ || !sender) return;
  const int fold = foldAtCaret(activeEditView_);
  const QString name = sender->objectName();
  if (name == QLatin1String("EditFoldFoldAllHere"))
    foldAllIn(activeEditView_, fold, false, true);
  else if (name == QLatin1String("EditFoldFoldTopsHere"))
    foldAllIn(activeEditView_, fold, true, true);
  else if (name == QLatin1String("EditFoldUnfoldAllHere"))
    foldAllIn(activeEditView_, fold, false, false);
  else if (name == QLatin1String("EditFoldUnfoldTopsHere"))
    foldAllIn(activeEditView_, fold, true, false);
}
