// The main window's small commands of the View menu: stepping through the results window's tabs.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/externalsave.h"
#include "editor/mainenginecalls.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/validation/validationcommands.h"

namespace {

bool started() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state && state->startupFinished.load();
}

}  // namespace

void MainWindow::buildToolCommandItems() {
  const auto hint = [](QAction* item, const QString& text) {
    item->setToolTip(text);
    item->setStatusTip(text);
  };
  const auto placeItem = [this](QMenu* menu, QAction* before, const char* name, const QString& caption) {
    if (auto* existing = findChild<QAction*>(QString::fromLatin1(name))) return existing;
    auto* item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    menu->insertAction(before, item);
    return item;
  };

  // ---- View: the results tabs ----
  const auto viewCommand = [&](const char* name, const QString& caption, const QString& text, QKeySequence key,
                               void (MainWindow::*handler)()) {
    QAction* item = placeItem(ViewMenu, nullptr, name, caption);
    hint(item, text);
    item->setShortcut(key);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  ViewMenu->addSeparator();
  QAction* next = viewCommand("ViewNextResultsPage", tr("Next Results Window Tab"),
                              tr("Show the next tab of the results window. (Alt+Right)"),
                              QKeySequence(Qt::ALT | Qt::Key_Right), &MainWindow::showNextResultsPage);
  QAction* previous = viewCommand("ViewPreviousResultsPage", tr("Previous Results Window Tab"),
                                  tr("Show the previous tab of the results window. (Alt+Left)"),
                                  QKeySequence(Qt::ALT | Qt::Key_Left), &MainWindow::showPreviousResultsPage);
  if (editorToolbar) {
    const auto button = [&](QAction* item, const char* name, QStyle::StandardPixmap picture) {
      QAction* tool = editorToolbar->addAction(QApplication::style()->standardIcon(picture), item->text());
      tool->setObjectName(QString::fromLatin1(name));
      hint(tool, item->statusTip());
      connect(tool, &QAction::triggered, item, &QAction::trigger);
    };
    button(previous, "ViewPreviousResultsPageBtn", QStyle::SP_ArrowLeft);
    button(next, "ViewNextResultsPageBtn", QStyle::SP_ArrowRight);
  }
}

// ==== The results window's tabs ====

namespace {

// The next visible tab from the current one in the direction step (wrapping), or -1.
int steppedVisibleTab(const QTabWidget* tabs, int step) {
  const int count = tabs->count();
  int index = tabs->currentIndex();
  for (int tried = 0; tried < count; ++tried) {
    index = ((index + step) % count + count) % count;
    if (tabs->isTabVisible(index)) return index;
  }
  return -1;
}

}  // namespace

void MainWindow::showNextResultsPage() {
  if (!started() || !ResultsPageControl) return;
  const EditorSettings* settings = appSettings();
  if (!settings || !(settings->Flags40 & EditorSettings::kResultsWindow)) {
    validation_->toggleResultsWindow();
    return;
  }
  const int index = steppedVisibleTab(ResultsPageControl, 1);
  if (index >= 0) ResultsPageControl->setCurrentIndex(index);
}

void MainWindow::showPreviousResultsPage() {
  if (!started() || !ResultsPageControl) return;
  const EditorSettings* settings = appSettings();
  if (!settings || !(settings->Flags40 & EditorSettings::kResultsWindow)) {
    validation_->toggleResultsWindow();
    return;
  }
  const int index = steppedVisibleTab(ResultsPageControl, -1);
  if (index >= 0) ResultsPageControl->setCurrentIndex(index);
}
