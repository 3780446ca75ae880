// The main window's side of the seams the lower layers call, answered from the window's controls;
// the Batch Wizard's members are in mainwindow_batchwizard.cpp.
#include <QApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "document/documentsave.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/help/helpcommands.h"
#include "editor/mainwindow.h"
#include "editor/noticebar.h"
#include "editor/welcome/welcomescreen.h"

bool MainWindow::isMainWindowActive() const { return isActiveWindow(); }

QTreeWidget* MainWindow::resultView(ResultView view) {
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

EditView* MainWindow::documentView(int which) { return which == 1 ? primaryView : which == 2 ? secondaryView : nullptr; }

void MainWindow::queueDocumentForFree(EditDocument* document) {
  if (!document) return;
  if (idleTasks)
    idleTasks->pendingDocuments.add(document);
  else
    delete document;  // no idle passes any more: no view can still show it
}

int MainWindow::screenPixelsPerInch() const { return getScreenPixelsPerInch(); }

QWidget* MainWindow::getCurrentTabControl() {
  if (activeEditView_) {
    if (auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>())) return tabs;
  }
  return primaryTabs;
}

QWidget* MainWindow::firstTabControl() { return primaryTabs; }

int MainWindow::tabCount(QWidget* tabControl) {
  auto* tabs = qobject_cast<QTabBar*>(tabControl);
  return tabs ? tabs->count() : 0;
}

int MainWindow::tabIndex(QWidget* tabControl) {
  auto* tabs = qobject_cast<QTabBar*>(tabControl);
  return tabs ? tabs->currentIndex() : -1;
}

void MainWindow::setTabIndex(QWidget* tabControl, int index) {
  if (auto* tabs = qobject_cast<QTabBar*>(tabControl)) tabs->setCurrentIndex(index);
}

TabDocumentFacts MainWindow::documentOfTab(QWidget* tabControl, int index) {
  TabDocumentFacts facts;
  Document* document = tabDocument(qobject_cast<QTabBar*>(tabControl), index);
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

void MainWindow::startQuitTimer() {
  quitTimerArmed = true;
  runQuitTimerWhileQuitting();
}

void MainWindow::runQuitTimerWhileQuitting() {
  RuntimeState* state = appEngineState();
  if (!quitTimer || !quitTimerArmed || !state || !state->hasStateFlags(RuntimeState::kQuit) || quitTimer->isActive())
    return;
  quitTimer->start();
}

void MainWindow::startWelcomeTimer() { welcomeScreen().start(); }

bool MainWindow::dynamicHelpTimerExists() const { return help_->dynamicHelpTimer != nullptr; }

bool MainWindow::dynamicHelpTimerEnabled() const { return help_->dynamicHelpTimerEnabled(); }

void MainWindow::setDynamicHelpTimerEnabled(bool enabled) { help_->setDynamicHelpTimerEnabled(enabled); }

void MainWindow::freeDynamicHelpTimer() { help_->freeDynamicHelpTimer(); }

void MainWindow::saveLastOpenFiles(int flags) {
  if (idleTasks) idleTasks->saveLastOpenFiles(flags);
}

void MainWindow::saveSearchHistory(int flags) {
  if (idleTasks) idleTasks->saveSearchHistory(flags);
}

void MainWindow::freePendingDocuments() {
  if (idleTasks) idleTasks->freePendingDocuments();
}

SearchDialogValues MainWindow::searchDialogValues() const {
  return idleTasks ? idleTasks->searchDialogValues() : SearchDialogValues{};
}

IntStoreW* MainWindow::searchDialogOptionList() { return idleTasks ? idleTasks->searchDialogOptionList() : nullptr; }

const QFont* MainWindow::activeEditViewFont() const {
  static thread_local QFont font;
  if (!activeEditView_) return nullptr;
  // The font the view draws its text with: a scheme's styles take it, the widget's own font not.
  font = activeEditView_->hasEditorFont() ? activeEditView_->editorFont() : activeEditView_->font();
  return &font;
}

void MainWindow::setCaption(const char16_t* caption) { setWindowTitle(QString::fromUtf16(caption ? caption : u"")); }

void MainWindow::setMainWindowEnabled(bool enabled) { setEnabled(enabled); }

void MainWindow::setMainMenuEnabled(bool enabled) {
  if (mainMenu) mainMenu->setEnabled(enabled);
}

bool MainWindow::resultsPanelVisible() const { return ResultsPanel && ResultsPanel->isVisible(); }

int MainWindow::resultsPanelHeight() const { return ResultsPanel ? ResultsPanel->height() : 0; }

namespace {
int percentOf(const QSplitter* splitter) {
  if (!splitter || splitter->count() < 2) return 0;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? int((int64_t(sizes.value(0)) * 100 + total / 2) / total) : 0;
}
}  // namespace

int MainWindow::structureSplitterPercent() const { return percentOf(StructureSplitter); }

int MainWindow::scratchSplitterPercent() const { return percentOf(ScratchSplitter); }

QRect MainWindow::windowBounds() const { return QMainWindow::isMaximized() ? normalGeometry() : geometry(); }

QMenu* MainWindow::popupMenu(PopupMenu which) {
  switch (which) {
    case PopupMenu::Editor: return EditorPopupMenu;
    case PopupMenu::GenericEdit: return GenericEditPopup;
    case PopupMenu::Results: return ResultsPopupMenu;
    default: return nullptr;
  }
}

void MainWindow::destroyTipWindow() { ::destroyTipWindow(); }

void MainWindow::savePrinterOptions() { ::savePrinterOptions(); }

void MainWindow::saveScratchPads() { ::saveScratchPads(); }
