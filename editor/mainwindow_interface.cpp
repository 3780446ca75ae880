// The main window's interface refresh: whoever changes a setting that alters what the window shows
// calls updateInterface with a mask of the window's parts to bring into line. Beside it, the
// operations that show or hide single panes by their settings: the Structure and Open Documents
// panes, the results area and the split view, and the checked state of the view toggle buttons
// (the browser's panel is BrowserPreview's).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/messagelines.h"
#include "editor/clipboardwatch.h"
#include "editor/documenttabbar.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/editorviewsettings.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/docking/windowdocking.h"
#include "editor/results/resultscommands.h"
#include "editor/results/resultswindowside.h"
#include "editor/validation/validationcommands.h"
#include "editor/panesetup.h"
#include "editor/spellcheckcomponent.h"
#include "editor/view/viewcommands.h"

namespace {

bool programEnding() {
  RuntimeState* state = appEngineState();
  return !state || state->shuttingDown.load() || isApplicationTerminating();
}

EditorOptionsRecord* editorOptions() { return appEditorOptions(); }

// The Links list's columns: the setting bit of each (0: always shown) and its standard width.
struct LinksColumn {
  uint32_t flags4Bit;
  uint32_t flags3Bit;
  int width;
};
constexpr LinksColumn kLinksColumns[] = {
    {EditorSettings::kLinksOrderColumn, 0, 50},       {EditorSettings::kLinksLinkColumn, 0, 150},
    {EditorSettings::kLinksAbsoluteUrlColumn, 0, 200}, {0, 0, 150},
    {EditorSettings::kLinksTypeColumn, 0, 100},        {EditorSettings::kLinksBytesColumn, 0, 60},
    {0, EditorSettings::kLinksContentTypeColumn, 150}, {EditorSettings::kLinksCommentColumn, 0, 600},
};

constexpr uint32_t kFullMask = 0x13FF89CE;

}  // namespace


int MainWindow::updateInterface(int maskWord) {
  if (programEnding()) return 2;
  uint32_t mask = uint32_t(maskWord);
  EditorSettings* settings = appSettings();
  EditorOptionsRecord* options = editorOptions();
  if (!settings) return 2;
  // 0x1: everything (a dock widget has no minimize button to offer here).
  if (mask & 0x1) mask |= kFullMask;
  // 0x20 and 0x2000: the validation-mode and template menus.
  if (mask & 0x20) validation_->updateValidationModeMenu();
  if (mask & 0x2000) files_->buildTemplateMenu();
  if (mask & 0x10) {
    RuntimeState* state = appEngineState();
    const unsigned count = state && state->openDocuments ? state->openDocuments->inarray : 0;
    openDocumentsDock->setWindowTitle(QStringLiteral("(%1) Open Documents").arg(count));
  }
  if ((mask & 0x2) && options) {
    for (EditView* view : {primaryView, secondaryView}) view->setEdgeColumn(options->RightMargin);
  }
  if (mask & 0x8) {
    const int mode = (mask & 0x4000) ? 3 : 1;
    for (EditView* view :
         {primaryView, secondaryView, structurePageView, structurePanelView, scratchPadView1, scratchPadView2})
      applyEditorFontAndColors(view, mode);
    applyEditorFontAndColors(ResultsMessageEdit, 4);
    // Wrapping at the margin line follows the new character width.
    for (EditView* view : {primaryView, secondaryView}) applyViewWrapMode(view, viewWrapMode(view));
  }
  if (mask & 0x80) {
    const bool colouring = options && (options->Flags40 & EditorOptionsRecord::kLineHighlighting) &&
                           (!(settings->Flags5 & 0x10000) || (settings->Flags40 & EditorSettings::kResultsWindow));
    if (colouring != resultsWindowSide_->messageLineColouring) {
      resultsWindowSide_->messageLineColouring = colouring;
      // The documents' line markers are rebuilt (or cleared) for the new state; the views are
      // redrawn.
      RuntimeState* state = appEngineState();
      refreshAllDocuments(state ? state->openDocuments : nullptr, 2);
      mask |= 0x4000000;
    }
    updateViewToggleChecks();
  }
  if (mask & 0x100) {
    WBStatusBar->setVisible(browserDock->isVisible() && browserDock->isFloating() &&
                            (settings->Flags3 & EditorSettings::kBrowserStatusBar));
    const bool browserHere =
        (settings->Flags40 & 0x100000) && browserPreview_->webBrowser &&
        (BrowserDock->isAncestorOf(browserDock) || PreviewDock->isAncestorOf(browserDock));
    if (!browserPreview_->pageComing && MainPageControl->currentWidget() == BrowserSheet && !browserHere)
      MainPageControl->setCurrentWidget(lastEditorPage ? lastEditorPage : editorsPage);
  }
  if (mask & 0x800) saveWindowPlacement();
  if (mask & 0x10000) results_->updatePageVisibility();
  if (mask & 0x40000) {
    const bool strong = settings->Flags3 & 0x4000000;
    inserters_->useStrongEmphasisKeys(strong);
  }
  if (mask & 0x80000) {
    idlePass_->DragAndDropMenu->menuAction()->setVisible(settings->Flags4 & 0x1);
    idlePass_->TagsMenu->menuAction()->setVisible(settings->Flags4 & EditorSettings::kTagMenu);
  }
  if (mask & 0x100000) {
    setupDocumentTabs(primaryTabs, 2);
    setupDocumentTabs(secondaryTabs, 2);
  }
  if (mask & 0x200000) {
    const QString name = QString::fromStdU16String(std::u16string(settings->ResultsWindowFontName.view()));
    const bool segoe = name.compare(QStringLiteral("Segoe UI"), Qt::CaseInsensitive) == 0;
    QFont font = ResultsPageControl->font();
    // Without a choice: "Verdana", or the desktop's general font where the desktop lacks it.
    font.setFamily(desktopFontFamily(name.isEmpty() ? QStringLiteral("Verdana") : name, QFontDatabase::GeneralFont));
    font.setPointSize(8 + ((settings->Flags4 & EditorSettings::kLargerResultsFont) ? 1 : 0) + (segoe ? 1 : 0));
    ResultsPageControl->setFont(font);
    const int itemHeight = settings->getInterfaceStyleFlags(screenPixelsPerInch());
    for (QTreeWidget* tree : {ResultsTreeViewNew, StyleMessagesTreeView, AccessibilityTreeView})
      setupTreeViews(tree, 0x10, itemHeight);
    applyEditorFontAndColors(ResultsMessageEdit, 4);
  }
  if (mask & 0x400000) {
    const bool movable = (mask & 0x8000000) || !(settings->Flags4 & EditorSettings::kToolbarsLocked);
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->setMovable(movable);
  }
  if (mask & 0x800000) {
    for (int column = 0; column < int(std::size(kLinksColumns)) && column < LinksListView->columnCount(); ++column) {
      const LinksColumn& c = kLinksColumns[column];
      if (!c.flags4Bit && !c.flags3Bit) continue;
      const bool shown = c.flags4Bit ? (settings->Flags4 & c.flags4Bit) : (settings->Flags3 & c.flags3Bit);
      if (!shown)
        LinksListView->setColumnWidth(column, 0);
      else if (LinksListView->columnWidth(column) == 0)
        LinksListView->setColumnWidth(column, scaleForDpi(c.width));
    }
  }
  if ((mask & 0x1000000) && spellCheckComponent) {
    const bool wanted = settings->Flags3 & EditorSettings::kLiveSpellCheck;
    if (spellCheckComponent->liveSpelling() != wanted) spellCheckComponent->setLiveSpelling(wanted);
  }
  if (mask & 0x4000000) {
    for (EditView* view : {primaryView, secondaryView}) {
      refreshLineAttributes(view);
      view->viewport()->update();
    }
  }
  if (mask & 0x10000000) clipboardWatch().followOption();
  return 0;
}

void MainWindow::updateViewToggleChecks() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  // The browser items follow once the browser exists.
  view_->updateChecks();
  fileBrowser_->ViewShell1Btn->setChecked(!fileBrowserDock1->isHidden());
  validation_->ViewFullScreenBtn->setChecked(settings->Flags40 & EditorSettings::kFullScreen);
}

void MainWindow::showDragDropWindow() { dragDrop_->showDragDropWindow(); }

QWidget* MainWindow::dragDropWindow() { return dragDrop_->dragDropWindow(); }

void MainWindow::updateStructurePanel() {
  EditorSettings* settings = appSettings();
  if (settings) docking_->showPaneBySetting(structureDock, settings->Flags3 & EditorSettings::kStructureView);
}

void MainWindow::updateOpenDocumentsPanel() {
  EditorSettings* settings = appSettings();
  if (settings)
    docking_->showPaneBySetting(openDocumentsDock, settings->Flags3 & EditorSettings::kOpenDocumentsPane);
}

void MainWindow::applySplitViewSetting() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  if (settings->Flags40 & 0x8000) {
    secondaryTabsContainer->show();
    viewsSplitter->setOrientation((settings->Flags40 & 0x400000) ? Qt::Vertical : Qt::Horizontal);
  } else if (!secondaryTabsContainer->isHidden()) {
    secondaryTabsContainer->hide();
    setFocusIfAllowed(primaryView);
  }
}
