// Tab selection: making a document current (its tab, its text in the edit view, the editor page,
// the focus, and what follows the current document), the guarded entries that keep selections from
// nesting, and the window's event filter, which hands Ctrl+Tab and the tab strips' middle click to
// the tab commands.
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/mainwindow.h"
#include "editor/markerstore.h"
#include "editor/spellcheckcomponent.h"
#include "editor/tabs/tabcommands.h"

namespace {

bool programReady() { return programMayAct(); }

}  // namespace

Document* MainWindow::currentDocument() {
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) return nullptr;
  if (tabs->count() > 0 && tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
  return tabDocument(tabs, -1);
}

int MainWindow::updateTabCaption(Document* document, QTabBar*, int flags) {
  RuntimeState* state = appEngineState();
  if (!state) return -2;
  return DocumentTabs::updateTabCaption(state->tabSets, document, state->openDocuments, unsigned(flags));
}

int MainWindow::selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state) {
  if (!tabsReady) return 6;
  if (tabSelectionDepth > 0 && !(flags & 0x8000)) return 5;
  ++tabSelectionDepth;
  int rc;
  try {
    rc = selectTabWork(tabs, document, flags, state);
  } catch (...) {
    --tabSelectionDepth;
    throw;
  }
  --tabSelectionDepth;
  return rc;
}

int MainWindow::selectTabWithIndex(QWidget* tabControl, int index, int flags) {
  return selectTabWithIndex(tabControl, index, flags, nullptr);
}

int MainWindow::selectTabWithIndex(QWidget* tabControl, int index, int flags, uint32_t* state) {
  if (!tabsReady) return 6;
  auto* tabs = qobject_cast<QTabBar*>(tabControl ? tabControl : getCurrentTabControl());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return QELError(-5, u"selectTabWithIndex", 1);
  }
  const int count = tabs->count();
  if (count == 0) return 4;
  if (index >= count)
    index = count - 1;
  else if (index < 0)
    index = std::max(tabs->currentIndex(), 0);
  return selectTab(tabs, tabDocument(tabs, index), unsigned(flags), state);
}

void MainWindow::TabControlChange(QTabBar* tabs) {
  // Qt also reports changes the program makes while a tab is added or removed, before the tab
  // holds its document: only a tab with a document is selected.
  if (!tabs || tabs->currentIndex() < 0 || !tabDocument(tabs, tabs->currentIndex())) return;
  tabSwitchInProgress = true;
  selectTabWithIndex(tabs, tabs->currentIndex(), 0x492000);
  if (auto* record = static_cast<ControlPairRecord*>(tabs->property("tag").value<void*>());
      record && record->editView && focusEditorOnTabChange)
    setFocusIfAllowed(record->editView);
  tabSwitchInProgress = false;
}

int MainWindow::selectTabWork(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state) {
  // Nothing to do before the program and the tabs are ready, or without a document.
  if (!programReady()) return 3;
  if (!tabsReady) return 6;
  if (!document) return reportFunctionError(-2, u"selectTabWork", u"ficptr is NULL");
  // The tab strip: the current one when none is given.
  auto* current = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) tabs = current;
  if (!tabs) return QELError(-5, u"selectTabWork", 1);
  // The strip's tab set and the document's tab in it (the current tab when it has none).
  if (tabs->count() == 0) return 4;
  ControlPairRecord* set = tabSetOf(tabs);
  if (!set) return reportFunctionError(-3, u"selectTabWork", u"tabinfo is NULL");
  if (!set->documents) return reportFunctionError(-4, u"selectTabWork", u"filearray is NULL");
  int target = tabIndexOfDocument(tabs, document);
  if (target < 0) target = tabs->currentIndex();
  target = std::max(0, std::min(target, tabs->count() - 1));
  const bool hide = (flags & 0x4000) != 0;
  if (hide) flags |= 0x40;
  auto editorPageForward = [this] {
    QWidget* page = MainPageControl->currentWidget();
    if (page != editorsPage && page != VertPreviewSheet && page != HorzPreviewSheet)
      MainPageControl->setCurrentWidget(lastEditorPage ? lastEditorPage : editorsPage);
  };
  // Already current: only the editor page is brought forward.
  if ((flags & 0x2) && tabs->currentIndex() == target) {
    if (!(flags & 0x40)) editorPageForward();
    return 2;
  }
  // The document the preview shows now.
  Document* previewedBefore = browserPreview_->previewedDocument;
  // The view shows the document's text.
  auto* view = qobject_cast<EditView*>(set->editView);
  // Another document at the same place (a placeholder replaced, a closed tab's neighbour moved
  // up) changes what the tab shows without changing the tab.
  const bool shownChanged = !hide && view && !isSameEditDocument(set, document);
  if (shownChanged) {
    view->clearHighlight();
    dropPositionMarkers(view);
    view->setEditDocument(document->editDocument ? document->editDocument : MasterEditDocument);
  }
  // The tab hidden, or shown and made current.
  bool changed = (flags & 0x10000) != 0;
  if (!(flags & 0x2000)) {
    bool skip = false;
    if (hide) {
      if (tabs->isTabVisible(target))
        tabs->setTabVisible(target, false);
      else
        skip = true;
    } else {
      tabs->setTabVisible(target, true);
      if (tabs->currentIndex() != target) {
        auto* strip = qobject_cast<DocumentTabBar*>(tabs);
        if ((flags & 0x20000) && strip && !strip->multiLine()) tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(target);
        changed = true;
      }
    }
    if (!skip && tabs == current) tabs_->updateFirstLastButtons(tabs);
  }
  // The status bar's document panels, when the tab or what it shows changed.
  if ((changed || shownChanged) && !(flags & 0x1000)) {
    EditDocument* text = document->editDocument;
    updateDocumentStatusPanels(0x1C, text ? !text->modified() : true, text ? text->readOnly() : false);
  }
  // The tab's modified mark.
  document->updateModifiedMark();
  // The editor page forward and the focus on the view.
  if (!(flags & 0x40)) {
    tabSwitchInProgress = true;
    editorPageForward();
    if (activeEditView_ && activeEditView_->isVisible() && activeEditView_->isEnabled()) activeEditView_->setFocus();
    // Live spelling stays as the user set it: the shown text is checked again after the short
    // delay, as after any change of the view.
    if (activeEditView_ && spellCheckComponent && activeEditView_->editDocument() &&
        spellCheckComponent->liveSpelling())
      spellCheckComponent->scheduleCheck();
    tabSwitchInProgress = false;
  }
  // A change on the current strip: the caption and the results follow it.
  if (tabs == current && changed) {
    std::u16string caption;
    if (updateMainCaption(&caption)) setWindowTitle(QString::fromStdU16String(caption));
    refreshResultsForDocument(document, 0, 0);
    if (!(flags & 0x1000)) showResultCounts();
  } else if (tabs == current && shownChanged) {
    std::u16string caption;
    if (updateMainCaption(&caption)) setWindowTitle(QString::fromStdU16String(caption));
  }
  if (hide) return 0;
  // The changed-on-disk check.
  uint32_t checkFlags = (flags & 0x1) | ((flags & 0x7C0000) >> 17);
  uint32_t checkState = state ? (*state & 0x1) : 0;
  const int checked = checkFilesChangedOnDisk(int(checkFlags), &checkState);
  if (state) *state = (*state & ~0xDu) | (checkState & 0xD) | (checkState & 0x10);
  // The page-source tab is hidden again when the settings hide it.
  EditorSettings* settings = appSettings();
  if (changed && settings && (settings->Flags4 & 0x20)) browserPreview_->selectWBSourceTab(0x43);
  // The preview follows the current document.
  if (tabs == current && !(flags & 0x4) && settings && (settings->Flags40 & 0x100000) &&
      (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode) && browserPreview_->webBrowser &&
      document != previewedBefore) {
    const bool docked = BrowserDock->isAncestorOf(browserDock) || PreviewDock->isAncestorOf(browserDock);
    QWidget* page = MainPageControl->currentWidget();
    if ((!docked || page == BrowserSheet || page == PreviewSheet) &&
        browserPreview_->canPreviewDocument(document, 0x05))
      updatePreview(nullptr, 0x8f);
  }
  return checked == 1 ? 1 : 0;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+Tab and Ctrl+Shift+Tab step through the documents; the page control of the editors,
  // previews and browser never takes them as its own page switch (it did when the document
  // commands were disabled, showing a blank preview page).
  if (event->type() == QEvent::KeyPress && watched == MainPageControl) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      if (key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier))
        tabs_->showPreviousDocument();
      else
        tabs_->showNextDocument();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && (watched == primaryTabs || watched == secondaryTabs)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::MiddleButton) {
      tabs_->closeTabOnMiddleClick(static_cast<QTabBar*>(watched), mouse->button(), mouse->position().toPoint());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
