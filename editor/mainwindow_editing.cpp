// The focus of the two document views, the modified state of the active document, the Fold
// submenu's state as the Edit menu opens, and the window's side of the edit commands' bookmarks.
#include <QAction>
#include <QMenu>
#include <QTabBar>

#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/tags/tagcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"

namespace {

bool mayAct() { return editorApplication && programMayAct(); }

}  // namespace

// ---- The bookmarks ----

QMenu* MainWindow::toggleBookmarkMenu() { return edit_->EditToggleBookmark; }
QMenu* MainWindow::gotoBookmarkMenu() { return edit_->EditGotoBookmark; }
void MainWindow::toggleBookmark(int n) { edit_->toggleBookmark(n); }
void MainWindow::goToBookmark(int n) { edit_->goToBookmark(n); }

// ---- The focus of the document views ----

void MainWindow::EditEnter(EditView* view) {
  if (!mayAct() || !view || (view != primaryView && view != secondaryView)) return;
  if (view != activeEditView_) {
    tags_->typedCharacters.clear();
    activeEditView_ = view;
    EditorSettings* settings = appSettings();
    if (settings && (settings->Flags4 & 0x20)) browserPreview_->selectWBSourceTab(0x43);
    showResultCounts();
    updateWindowCaption(0);
  }
  if (!windowTabs_->tabSwitchInProgress) selectTabWithIndex(nullptr, -1, 0);
  updateDocumentStatusPanels(0x50, true, false);
}

// ---- The modified state of the active document ----

void MainWindow::editDocumentChanged(EditDocument* text) {
  if (!mayAct() || !activeEditView_ || !text || activeEditView_->editDocument() != text) return;
  auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  Document* document = tabDocument(tabs, -1);
  if (!document) return;
  EditDocument* own = document->editDocument;
  const bool unchanged = !own || !own->modified();
  const bool readOnly = own && own->readOnly();
  updateDocumentStatusPanels(4, unchanged, readOnly);
  document->updateModifiedMark();
  // A selection under way sets the caption itself.
  if (windowTabs_->tabsReady && WindowTabs::tabSelectionDepth == 0) {
    std::u16string caption;
    if (updateMainCaption(&caption)) setCaption(caption.c_str());
  }
  // A document that was there to be replaced is kept once it has been changed.
  if ((document->flags & Document::kPlaceholder) && own && own->modified())
    document->flags &= ~Document::kPlaceholder;
}
