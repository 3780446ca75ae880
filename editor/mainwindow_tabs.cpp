// The window's tab seams: the current document, a tab's caption, and the selecting, opening and
// marking that the document tabs (WindowTabs) do; and the window's event filter, which hands
// Ctrl+Tab and the tab strips' middle click to the tab commands.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/mainwindow.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tabs/windowtabs.h"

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

int MainWindow::selectTabWithIndex(QWidget* tabControl, int index, int flags) {
  return windowTabs_->selectTabWithIndex(tabControl, index, flags, nullptr);
}

void MainWindow::TabControlChange(QTabBar* tabs) { windowTabs_->tabControlChanged(tabs); }

int MainWindow::AddNewFileTab(const NewFileTabRequest& request) {
  NewFileTabRequest copy = request;
  return windowTabs_->addNewFileTab(&copy);
}

int MainWindow::UpdateTabControls() { return windowTabs_->updateTabControls(); }

void MainWindow::documentModifiedChanged(EditDocument* text) { windowTabs_->documentModifiedChanged(text); }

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
