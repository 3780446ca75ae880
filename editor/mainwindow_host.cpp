// The main window's side of the seams the lower layers call, answered from the window's controls;
// the Batch Wizard's members are in mainwindow_batchwizard.cpp.
#include <QApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "app/fileassociations.h"
#include "app/formplacement.h"
#include "app/installfolder.h"
#include "app/printeroptions.h"
#include "app/tips.h"
#include "app/volatileclass.h"
#include "document/documentsave.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"

bool TQELQEForm::isActiveForm() const { return isActiveWindow(); }

QTreeWidget* TQELQEForm::resultView(ResultView view) {
  switch (view) {
    case ResultView::Messages: return ResultsListView;
    case ResultView::Errors: return ResultsErrorsListView;
    case ResultView::Warnings: return ResultsWarningsListView;
    case ResultView::Line: return ResultsLineListView;
    case ResultView::Grouped: return ResultsTreeViewNew;
    case ResultView::Styles: return StyleMessagesTreeView;
    case ResultView::Accessibility: return AccessibilityTreeView;
    case ResultView::TagCount: return TagCountListView;
    case ResultView::Links: return LinksListView;
  }
  return nullptr;
}

EditView* TQELQEForm::documentView(int which) { return which == 1 ? LMDEdit1 : which == 2 ? LMDEdit2 : nullptr; }

void TQELQEForm::queueDocumentForFree(EditDocument* document) {
  if (!document) return;
  if (idleTasks)
    idleTasks->pendingDocuments.add(document);
  else
    delete document;  // no idle passes any more: no view can still show it
}

int TQELQEForm::screenPixelsPerInch() const { return getScreenPixelsPerInch(); }

QWidget* TQELQEForm::getCurrentTabControl() {
  if (activeEditView_) {
    if (auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>())) return tabs;
  }
  return LMDTabControl1;
}

QWidget* TQELQEForm::firstTabControl() { return LMDTabControl1; }

int TQELQEForm::tabCount(QWidget* tabControl) {
  auto* tabs = qobject_cast<QTabBar*>(tabControl);
  return tabs ? tabs->count() : 0;
}

int TQELQEForm::tabIndex(QWidget* tabControl) {
  auto* tabs = qobject_cast<QTabBar*>(tabControl);
  return tabs ? tabs->currentIndex() : -1;
}

void TQELQEForm::setTabIndex(QWidget* tabControl, int index) {
  if (auto* tabs = qobject_cast<QTabBar*>(tabControl)) tabs->setCurrentIndex(index);
}

TabDocumentFacts TQELQEForm::documentOfTab(QWidget* tabControl, int index) {
  TabDocumentFacts facts;
  fileinfoclass* document = getFileInfoOfTab(qobject_cast<QTabBar*>(tabControl), index);
  if (!document) return facts;
  facts.exists = true;
  facts.hasFile = document->hasFilePath;
  facts.path = document->filePath.toU16String();
  facts.codePage = document->codePage;
  if (EditDocument* text = document->editDocument) {
    facts.hasEditDocument = true;
    facts.modified = text->modified();
    facts.readOnly = text->readOnly();
  }
  return facts;
}

void TQELQEForm::startQuitTimer() {
  if (Timer1) Timer1->start();
}

bool TQELQEForm::dynamicHelpTimerEnabled() const { return dynamicHelpTimer && dynamicHelpTimer->isActive(); }

void TQELQEForm::setDynamicHelpTimerEnabled(bool enabled) {
  if (!dynamicHelpTimer) return;
  if (enabled)
    dynamicHelpTimer->start();
  else
    dynamicHelpTimer->stop();
}

void TQELQEForm::freeDynamicHelpTimer() {
  delete dynamicHelpTimer;
  dynamicHelpTimer = nullptr;
}

void TQELQEForm::saveLastOpenFiles(int flags) {
  if (idleTasks) idleTasks->saveLastOpenFiles(flags);
}

void TQELQEForm::saveSearchHistory(int flags) {
  if (idleTasks) idleTasks->saveSearchHistory(flags);
}

void TQELQEForm::freePendingDocuments() {
  if (idleTasks) idleTasks->freePendingDocuments();
}

SearchDialogValues TQELQEForm::searchDialogValues() const {
  return idleTasks ? idleTasks->searchDialogValues() : SearchDialogValues{};
}

IntStoreW* TQELQEForm::searchDialogOptionList() { return idleTasks ? idleTasks->searchDialogOptionList() : nullptr; }

const QFont* TQELQEForm::activeEditViewFont() const {
  static thread_local QFont font;
  if (!activeEditView_) return nullptr;
  // The font the view draws its text with: a scheme's styles take it, the widget's own font not.
  font = activeEditView_->hasEditorFont() ? activeEditView_->editorFont() : activeEditView_->font();
  return &font;
}

void TQELQEForm::setCaption(const char16_t* caption) { setWindowTitle(QString::fromUtf16(caption ? caption : u"")); }

void TQELQEForm::setMainWindowEnabled(bool enabled) { setEnabled(enabled); }

void TQELQEForm::setMainMenuEnabled(bool enabled) {
  if (EditorMainMenuSPX) EditorMainMenuSPX->setEnabled(enabled);
}

bool TQELQEForm::resultsPanelVisible() const { return ResultsPanel && ResultsPanel->isVisible(); }

int TQELQEForm::resultsPanelHeight() const { return ResultsPanel ? ResultsPanel->height() : 0; }

namespace {
int percentOf(const QSplitter* splitter) {
  if (!splitter || splitter->count() < 2) return 0;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? int((int64_t(sizes.value(0)) * 100 + total / 2) / total) : 0;
}
}  // namespace

int TQELQEForm::structureSplitterPercent() const { return percentOf(StructureSplitter); }

int TQELQEForm::scratchSplitterPercent() const { return percentOf(ScratchSplitter); }

QRect TQELQEForm::windowBounds() const { return QMainWindow::isMaximized() ? normalGeometry() : geometry(); }

QMenu* TQELQEForm::popupMenu(PopupMenu which) {
  switch (which) {
    case PopupMenu::Editor: return EditorPopupMenu;
    case PopupMenu::GenericEdit: return GenericEditPopup;
    case PopupMenu::Results: return ResultsPopupMenu;
    default: return nullptr;
  }
}

void TQELQEForm::addEditFileAssociations() { ::addEditFileAssociations(ownerWindow(), true, false); }

void TQELQEForm::removeShellIntegration() {
  removeFileAssociations(ownerWindow(), false);
  restoreIESourceViewer(ownerWindow(), 1);
}

void TQELQEForm::destroyTipWindow() { ::destroyTipWindow(); }

void TQELQEForm::savePrinterOptions() { ::savePrinterOptions(); }

void TQELQEForm::saveScratchPads() { ::saveScratchPads(); }
