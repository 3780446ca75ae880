// The main window's view settings: applyViewSettings brings the window's arrangement and the two
// document views into line with the settings' flag words; the docks' pop-up menu (the docking's);
// view titles and the quit timer.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "editor/docking/windowdocking.h"
#include "editor/documenttabbar.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/editorviewsettings.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/mainwindow.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/results/resultswindowside.h"
#include "editor/tabs/tabcommands.h"
#include "editor/view/viewcommands.h"
#include "editor/windowguards.h"

namespace {

// The current tab strip (the active view's, else the first), reported when missing.
QTabBar* reportedCurrentTabs(MainWindow* form) {
  auto* tabs = qobject_cast<QTabBar*>(form->getCurrentTabControl());
  if (!tabs) reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
  return tabs;
}

// Holds the window's drawing and the view-settings gate while the layout changes; both come
// back however the change ends.
class LayoutChange {
 public:
  LayoutChange(QWidget* window, RuntimeState* state) : window_(window), state_(state) {
    window_->setUpdatesEnabled(false);
  }
  void closeGate() { state_->viewSettingsGate = 0; }
  ~LayoutChange() {
    window_->setUpdatesEnabled(true);
    state_->viewSettingsGate = 1;
  }

 private:
  QWidget* window_;
  RuntimeState* state_;
};

}  // namespace

// ---- View settings ----

void MainWindow::applyViewSettings(int whatWord) {
  // Nothing while the program ends, the gate is shut or there are no settings.
  RuntimeState* state = appEngineState();
  if (!state || !guardsPass() || !state->viewSettingsGate) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const unsigned what = unsigned(whatWord);
  // The file-browser panes watch their folders or not.
  fileBrowser_->applyWatchSetting();
  // The document views' switches, gutter and wrap.
  const ViewSettingSet set =
      viewSettingsFromFlags(viewSettingsOf(activeEditView_ ? activeEditView_ : primaryView), *settings);
  const ViewWrapMode wrap = wrapModeFromFlags(*settings);
  for (EditView* view : {primaryView, secondaryView}) {
    applyViewSettingSet(view, set);
    applyEditViewOption(view, 0);
    applyGutterWrapSymbol(view, settings->Flags3 & EditorSettings::kWrapBookmarks);
    applyViewWrapMode(view, wrap);
  }
  // Only the View menu's checks: the layout stays as it is.
  if (what & 0x4) {
    updateViewToggleChecks();
    return;
  }
  // A minimized window keeps its layout.
  if (isMinimized()) return;
  // Drawing stops while the layout changes.
  LayoutChange change(this, state);
  // The tab strip gets a current tab; the current document's type is decided again unless 0x10 says not.
  if (auto* tabs = reportedCurrentTabs(this); tabs && tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  if (!(what & 0x10)) {
    if (Document* document = currentDocument()) document->updateDocumentType();
  }
  // Calls made while the layout changes do nothing.
  change.closeGate();
  // The window's placement is saved unless 0x1 says not.
  if (!(what & 0x1)) updateInterface(0x800);
  // Toolbars.
  mainToolbar->setVisible(settings->Flags40 & EditorSettings::kMainToolbar);
  fileToolbar->setVisible(settings->Flags3 & EditorSettings::kFileToolbar);
  editorToolbar->setVisible(settings->Flags2V45 & EditorSettings::kEditorToolbar);
  // The Message Window; forcing it on keeps it on.
  if (settings->Flags3 & (EditorSettings::kMessageWindow | 0x800)) {
    settings->Flags3 |= EditorSettings::kMessageWindow;
    messageDock->show();
  } else {
    messageDock->hide();
  }
  // The Structure panel.
  updateInterface(0x2000000);
  updateStructurePanel();
  // A pane shown for the first time gets its tree and list.
  fileBrowserDock1->setVisible(settings->Flags4 & EditorSettings::kFirstShellPane);
  fileBrowserDock2->setVisible(settings->Flags4 & EditorSettings::kSecondShellPane);
  createSecondFileBrowser();
  // The Open Documents panel, then full screen or the normal window.
  updateOpenDocumentsPanel();
  if (settings->Flags40 & EditorSettings::kFullScreen) {
    // Full screen; the state before it is kept from the first switch only.
    if (state->fullScreenState == 0) state->savedWindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    mainStatusBar->hide();
    trySetActiveControl(this, activeEditView_);
    if (state->fullScreenState != 1) {
      state->fullScreenState = 1;
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    }
    const bool results = (settings->Flags40 & 0x1) && (settings->Flags40 & EditorSettings::kResultsWindow);
    resultsWindowSide_->showResultsArea(results ? 1 : 0, 0);
  } else {
    // The window state from before full screen comes back; the bars and panels follow their settings.
    if (state->fullScreenState == 1) {
      Qt::WindowStates restored = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
      if (state->savedWindowState == 2) restored |= Qt::WindowMaximized;
      if (state->savedWindowState == 1) restored |= Qt::WindowMinimized;
      setWindowState(restored);
    }
    LinksPanel->setVisible(settings->Flags2V45 & EditorSettings::kLinkInfoPanel);
    mainStatusBar->setVisible(settings->Flags40 & EditorSettings::kStatusBar);
    resultsWindowSide_->showResultsArea((settings->Flags40 & EditorSettings::kResultsWindow) ? 1 : 0, 0);
    state->fullScreenState = 0;
  }
  // The View menu's checks, the split view and the browser panel.
  updateViewToggleChecks();
  applySplitViewSetting();
  browserPreview_->updateWebBrowserPanel(what);
  // The main page control's tabs.
  MainPageControl->tabBar()->setVisible(settings->Flags4 & EditorSettings::kEditorMainTabs);
  // A full interface refresh when asked; drawing and the gate come back when the change ends.
  if (what & 0x2) updateInterface(0x1);
}

// ---- Docks ----

QMenu* MainWindow::createPopupMenu() { return docking_->createPopupMenu(); }

// ---- The results window's height, the browser's silent mode ----

// ---- View titles and the quit timer ----

int MainWindow::getViewTitle(EditView* view, StrStoreW& out, int flags) {
  out.setString(u"");
  RuntimeState* state = appEngineState();
  EditDocument* document = view ? view->editDocument() : nullptr;
  Document* owner =
      document && state && state->openDocuments ? findDocumentOfEditDocument(state->openDocuments, document, 1) : nullptr;
  if (owner) {
    owner->getDocumentTitle(out, 0x10a);
  } else if (view && view == scratchPadView1) {
    out.setString(u"Scratch Pad 1");
  } else if (view && view == scratchPadView2) {
    out.setString(u"Scratch Pad 2");
  } else if (Document* current = currentDocument(); current && view) {
    StrStoreW title(u"");
    current->getDocumentTitle(title, 0x10a);
    if (view == ResultsMessageEdit) {
      out.setString(u"Message(s) from ");
      out += title.c_str();
    } else if (view == structurePageView) {
      out.setString(u"Structure of ");
      out += title.c_str();
    }
  }
  if (!(flags & 0x1)) {
    if (out.length > 0) out += u" - ";
    out += u"Orvane";
  }
  return 0;
}

void MainWindow::quitTimerTick() {
  RuntimeState* state = appEngineState();
  if (state && !state->hasStateFlags(RuntimeState::kQuit)) {
    // The quit was declined or ended: the timer rests until the next quit request.
    quitTimer->stop();
    return;
  }
  if (!guardsPass()) return;
  close();
}
