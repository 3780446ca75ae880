// The document tabs' commands: Previous, Next, First and Last Document (the View menu's items and
// the editor toolbar's buttons) and the buttons' enabled state.
#include "editor/tabs/tabcommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTabBar>

#include "app/editorapplication.h"
#include "app/errorreporters.h"
#include "app/runtimestate.h"
#include "document/document.h"

namespace {

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

}  // namespace

TabCommands::TabCommands(WindowFrame& frame) : CommandFamily(frame, "TabCommands") {}

// ---- Building the items ----

void TabCommands::makeItems() {
  ViewPreviousDocument = makeItem(Container::ViewMenu, "ViewPreviousDocument", tr("&Previous Document"),
                                  tr("Go to the previous document."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
  connect(ViewPreviousDocument, &QAction::triggered, this, [this] { showPreviousDocument(ViewPreviousDocument); });
  ViewNextDocument = makeItem(Container::ViewMenu, "ViewNextDocument", tr("&Next Document"),
                              tr("Go to the next document."), QKeySequence(Qt::CTRL | Qt::Key_Tab));
  connect(ViewNextDocument, &QAction::triggered, this, [this] { showNextDocument(ViewNextDocument); });
  FirstTabBtn = makeItem(Container::EditorToolbar, "FirstTabBtn", tr("First Document"));
  FirstTabBtn->setIcon(QApplication::style()->standardIcon(QStyle::SP_MediaSkipBackward));
  connect(FirstTabBtn, &QAction::triggered, this, &TabCommands::showFirstDocument);
  LastTabBtn = makeItem(Container::EditorToolbar, "LastTabBtn", tr("Last Document"));
  LastTabBtn->setIcon(QApplication::style()->standardIcon(QStyle::SP_MediaSkipForward));
  connect(LastTabBtn, &QAction::triggered, this, &TabCommands::showLastDocument);
}

void TabCommands::makeFirstLastItems() {
  // The menu's items run the buttons, so they do nothing while the button is disabled.
  ViewFirstDocument = makeItem(Container::ViewMenu, "ViewFirstDocument", tr("Fi&rst Document"),
                               tr("Go to the first document tab."));
  connect(ViewFirstDocument, &QAction::triggered, FirstTabBtn, &QAction::trigger);
  ViewLastDocument = makeItem(Container::ViewMenu, "ViewLastDocument", tr("&Last Document"));
  connect(ViewLastDocument, &QAction::triggered, LastTabBtn, &QAction::trigger);
}

void TabCommands::updateItems(const QTabBar* tabs) {
  for (QAction* item : {ViewNextDocument, ViewPreviousDocument}) item->setEnabled(tabs->count() > 1);
}

void TabCommands::updateViewMenuItems(const QTabBar* tabs) {
  const int index = tabs->currentIndex();
  const int count = tabs->count();
  ViewNextDocument->setEnabled(count > 1);
  ViewPreviousDocument->setEnabled(count > 1);
  ViewFirstDocument->setEnabled(count > 1 && index > 0);
  ViewLastDocument->setEnabled(count >= 2 && index < count - 1);
}

void TabCommands::updateFirstLastButtons(QTabBar* tabs) {
  if (!tabs) tabs = frame_.currentTabs();
  if (!tabs || !FirstTabBtn || !LastTabBtn) return;
  int first = -1, last = -1;
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    if (first < 0) first = i;
    last = i;
  }
  const int selected = tabs->currentIndex();
  FirstTabBtn->setEnabled(first >= 0 && selected > first);
  LastTabBtn->setEnabled(tabs->count() >= 2 && last >= 0 && selected < last);
}

// ---- Stepping between the documents ----

void TabCommands::showPreviousDocument(QObject* sender) {
  if (!startedUp()) return;
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs || tabs->count() == 0) return;
  int index = tabs->currentIndex() - 1;
  if (index < 0) index = tabs->count() - 1;
  frame_.selectTabWithIndex(tabs, index, sender && sender->objectName() == QLatin1String("WBBackBtn") ? 0x40 : 0x2);
}

void TabCommands::showNextDocument(QObject* sender) {
  if (!startedUp()) return;
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  // Hidden tabs are not skipped; past the last tab comes the first.
  int index = tabs->currentIndex() + 1;
  if (index >= tabs->count()) index = 0;
  frame_.selectTabWithIndex(tabs, index, sender && sender->objectName() == QLatin1String("WBForwardBtn") ? 0x40 : 0x2);
}

int TabCommands::showFirstDocument() {
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return 0;
  }
  const int last = tabs->count() - 1;
  int index = 0;
  while (index < last && !tabs->isTabVisible(index)) ++index;
  return frame_.selectTabWithIndex(tabs, index, 0);
}

void TabCommands::showLastDocument() {
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs || tabs->count() == 0) return;
  int index = tabs->count() - 1;
  while (index > 0 && !tabs->isTabVisible(index)) --index;
  frame_.selectTabWithIndex(tabs, index, 0);
}

// ---- The tab strips' middle click ----

void TabCommands::closeTabOnMiddleClick(QTabBar* tabs, Qt::MouseButton button, QPoint position) {
  if (!tabs) return;
  // No tab under the mouse does nothing (a fallback to the last tab could close the wrong one).
  const int index = tabs->tabAt(position);
  if (index < 0) return;
  Document* document = tabDocument(tabs, index);
  if (button == Qt::MiddleButton && document) frame_.closeDocumentTab(tabs, document, 0x1);
}
