// The window's document tabs, selecting: making a document current (its tab, its text in the edit
// view, the editor page, the focus, and what follows the current document), the guarded entries that
// keep selections from nesting, and a document's saved and changed marks.
#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/markerstore.h"
#include "editor/spellcheckcomponent.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tabs/windowtabs.h"

namespace {

bool programReady() { return programMayAct(); }

}  // namespace

int WindowTabs::selectTab(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state) {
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

int WindowTabs::selectTabWithIndex(QWidget* tabControl, int index, int flags, uint32_t* state) {
  if (!tabsReady) return 6;
  auto* tabs = qobject_cast<QTabBar*>(tabControl ? tabControl : window_.getCurrentTabControl());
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

void WindowTabs::tabControlChanged(QTabBar* tabs) {
  // Qt also reports changes the program makes while a tab is added or removed, before the tab
  // holds its document: only a tab with a document is selected.
  if (!tabs || tabs->currentIndex() < 0 || !tabDocument(tabs, tabs->currentIndex())) return;
  tabSwitchInProgress = true;
  window_.selectTabWithIndex(tabs, tabs->currentIndex(), 0x492000);
  if (auto* record = static_cast<ControlPairRecord*>(tabs->property("tag").value<void*>());
      record && record->editView && focusEditorOnTabChange)
    setFocusIfAllowed(record->editView);
  tabSwitchInProgress = false;
}

int WindowTabs::selectTabWork(QTabBar* tabs, Document* document, unsigned flags, uint32_t* state) {
  // Nothing to do before the program and the tabs are ready, or without a document.
  if (!programReady()) return 3;
  if (!tabsReady) return 6;
  if (!document) return reportFunctionError(-2, u"selectTabWork", u"ficptr is NULL");
  // The tab strip: the current one when none is given.
  auto* current = qobject_cast<QTabBar*>(window_.getCurrentTabControl());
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
    QWidget* page = window_.MainPageControl->currentWidget();
    if (page != window_.editorsPage && page != window_.VertPreviewSheet && page != window_.HorzPreviewSheet)
      window_.MainPageControl->setCurrentWidget(window_.lastEditorPage ? window_.lastEditorPage
                                                                       : window_.editorsPage);
  };
  // Already current: only the editor page is brought forward.
  if ((flags & 0x2) && tabs->currentIndex() == target) {
    if (!(flags & 0x40)) editorPageForward();
    return 2;
  }
  // The document the preview shows now.
  Document* previewedBefore = window_.browserPreview().previewedDocument;
  // The view shows the document's text.
  auto* view = qobject_cast<EditView*>(set->editView);
  // Another document at the same place (a placeholder replaced, a closed tab's neighbour moved
  // up) changes what the tab shows without changing the tab.
  const bool shownChanged = !hide && view && !isSameEditDocument(set, document);
  if (shownChanged) {
    view->clearHighlight();
    dropPositionMarkers(view);
    view->setEditDocument(document->editDocument ? document->editDocument : window_.MasterEditDocument);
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
    if (!skip && tabs == current) window_.tabCommands().updateFirstLastButtons(tabs);
  }
  // The status bar's document panels, when the tab or what it shows changed.
  if ((changed || shownChanged) && !(flags & 0x1000)) {
    EditDocument* text = document->editDocument;
    window_.updateDocumentStatusPanels(0x1C, text ? !text->modified() : true,
                                       text ? text->readOnly() : false);
  }
  // The tab's modified mark.
  document->updateModifiedMark();
  // The editor page forward and the focus on the view.
  if (!(flags & 0x40)) {
    tabSwitchInProgress = true;
    editorPageForward();
    if (window_.activeEditView_ && window_.activeEditView_->isVisible() &&
        window_.activeEditView_->isEnabled())
      window_.activeEditView_->setFocus();
    // Live spelling stays as the user set it: the shown text is checked again after the short
    // delay, as after any change of the view.
    if (window_.activeEditView_ && window_.spellCheckComponent && window_.activeEditView_->editDocument() &&
        window_.spellCheckComponent->liveSpelling())
      window_.spellCheckComponent->scheduleCheck();
    tabSwitchInProgress = false;
  }
  // A change on the current strip: the caption and the results follow it.
  if (tabs == current && changed) {
    std::u16string caption;
    if (window_.updateMainCaption(&caption)) window_.setWindowTitle(QString::fromStdU16String(caption));
    window_.refreshResultsForDocument(document, 0, 0);
    if (!(flags & 0x1000)) window_.showResultCounts();
  } else if (tabs == current && shownChanged) {
    std::u16string caption;
    if (window_.updateMainCaption(&caption)) window_.setWindowTitle(QString::fromStdU16String(caption));
  }
  if (hide) return 0;
  // The changed-on-disk check.
  uint32_t checkFlags = (flags & 0x1) | ((flags & 0x7C0000) >> 17);
  uint32_t checkState = state ? (*state & 0x1) : 0;
  const int checked = window_.checkFilesChangedOnDisk(int(checkFlags), &checkState);
  if (state) *state = (*state & ~0xDu) | (checkState & 0xD) | (checkState & 0x10);
  // The page-source tab is hidden again when the settings hide it.
  EditorSettings* settings = appSettings();
  if (changed && settings && (settings->Flags4 & 0x20)) window_.browserPreview().selectWBSourceTab(0x43);
  // The preview follows the current document.
  if (tabs == current && !(flags & 0x4) && settings && (settings->Flags40 & 0x100000) &&
      (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode) && window_.browserPreview().webBrowser &&
      document != previewedBefore) {
    const bool docked = window_.BrowserDock->isAncestorOf(window_.browserDock) ||
                        window_.PreviewDock->isAncestorOf(window_.browserDock);
    QWidget* page = window_.MainPageControl->currentWidget();
    if ((!docked || page == window_.BrowserSheet || page == window_.PreviewSheet) &&
        window_.browserPreview().canPreviewDocument(document, 0x05))
      window_.updatePreview(nullptr, 0x8f);
  }
  return checked == 1 ? 1 : 0;
}

void WindowTabs::setFileSaved(Document* document) {
  if (!document) document = tabDocument(qobject_cast<QTabBar*>(window_.getCurrentTabControl()), -1);
  if (!document) throw Exception(u"TQELQEForm::setFileSaved(): file is NULL");
  EditDocument* text = document->editDocument;
  if (!text || !text->modified()) return;
  document->markSaved(true);
  if (document == tabDocument(qobject_cast<QTabBar*>(window_.getCurrentTabControl()), -1))
    window_.updateDocumentStatusPanels(4, !text->modified(), text->readOnly());
}

void WindowTabs::setFileChanged(Document* document) {
  if (!document) document = tabDocument(qobject_cast<QTabBar*>(window_.getCurrentTabControl()), -1);
  if (!document) throw Exception(u"TQELQEForm::setFileChanged(): file is NULL");
  EditDocument* text = document->editDocument;
  if (text && text->modified()) return;
  document->markSaved(false);
  if (document == tabDocument(qobject_cast<QTabBar*>(window_.getCurrentTabControl()), -1))
    window_.updateDocumentStatusPanels(4, text ? !text->modified() : true, text ? text->readOnly() : false);
}

void WindowTabs::documentModifiedChanged(EditDocument* text) {
  markDocumentModifiedState(text);
  if (!programReady() || !text) return;
  // A placeholder document that gets modified is kept when another one opens beside it.
  if (auto* owner = reinterpret_cast<Document*>(text->tag); owner && text->modified())
    owner->flags &= ~Document::kPlaceholder;
  RuntimeState* state = appEngineState();
  window_.saveCommands().updateItems(!areAllDocumentsSaved(state->openDocuments), nullptr);
  // The status, the tab mark and the caption of the document that the active view shows.
  window_.editDocumentChanged(text);
}
