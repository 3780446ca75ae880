// The window's own closing: File > Exit and the close event that runs the exit sequence, with the
// File menu's order that Exit's making settles.
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"

void MainWindow::exitProgram() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the sequence has allowed the exit the program is shutting down and closes without asking.
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) {
    event->accept();
    return;
  }
  answerCloseQuery(event);
}

namespace {

// The File menu in the usual order: making and opening, saving and reloading, closing, the rest,
// printing, and Exit last, each group after a separator. Items not named here keep their order in
// the group of the rest.
void arrangeFileMenu(QMenu* menu) {
  static const std::vector<std::vector<const char*>> kGroups = {
      {"FileNew", "FileNewFromTemplate", "FileOpen", "FileOpenWithEncoding", "FileOpenFromTheWeb", "FileRecentFiles",
       "FileOpenFromRecentFolder", "FileOpenFileLocation"},
      {"FileSave", "FileSaveAs", "FileSaveCopy", "FileSaveAsToRecentFolder", "FileSaveAll", "FileReload",
       "FileReloadAll"},
      {"FileClose", "FileCloseAll", "FileCloseComplete"},
      {},  // the rest
      {"FilePrintOptionsSubmenu", "FilePrint"},
      {"FileExit"}};
  constexpr size_t kRest = 3;
  auto nameOf = [](QAction* item) { return item->menu() ? item->menu()->objectName() : item->objectName(); };
  std::vector<std::vector<QAction*>> grouped(kGroups.size());
  const QList<QAction*> items = menu->actions();
  for (QAction* item : items) {
    menu->removeAction(item);
    if (item->isSeparator()) {
      if (item->parent() == menu) item->deleteLater();
      continue;
    }
    size_t group = kRest;
    for (size_t g = 0; g < kGroups.size(); ++g)
      for (const char* name : kGroups[g])
        if (nameOf(item) == QLatin1String(name)) group = g;
    grouped[group].push_back(item);
  }
  for (size_t g = 0; g < kGroups.size(); ++g) {
    std::vector<QAction*>& group = grouped[g];
    if (g != kRest) {
      const std::vector<const char*>& order = kGroups[g];
      auto rank = [&](QAction* item) {
        for (size_t i = 0; i < order.size(); ++i)
          if (nameOf(item) == QLatin1String(order[i])) return i;
        return order.size();
      };
      std::stable_sort(group.begin(), group.end(), [&](QAction* a, QAction* b) { return rank(a) < rank(b); });
    }
    if (group.empty()) continue;
    if (!menu->actions().isEmpty()) menu->addSeparator();
    for (QAction* item : group) menu->addAction(item);
  }
}

}  // namespace

void MainWindow::buildExitItem() {
  FileMenu->addSeparator();
  FileExit = FileMenu->addAction(tr("E&xit"));
  FileExit->setObjectName(QStringLiteral("FileExit"));
  FileExit->setStatusTip(tr("Exit Orvane. (Alt+F4)"));
  FileExit->setToolTip(FileExit->statusTip());
  FileExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(FileExit, &QAction::triggered, this, [this] { exitProgram(); });
  arrangeFileMenu(FileMenu);
}
