// The main window's small commands of the View menu: the repaint (the results commands make the
// results window's tab steps among them), and the browser's address width following its panel.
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
#include "editor/results/resultscommands.h"
#include "editor/validation/validationcommands.h"

namespace {

// Calls the handler whenever the watched widget changes its size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> handler) : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) handler_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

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

  // ---- View: the results tabs, the repaint ----
  const auto viewCommand = [&](const char* name, const QString& caption, const QString& text, QKeySequence key,
                               void (MainWindow::*handler)()) {
    QAction* item = placeItem(ViewMenu, nullptr, name, caption);
    hint(item, text);
    item->setShortcut(key);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  // The results commands' Next and Previous Results Window Tab with their buttons, after a separator.
  results_->makeTabStepItems();
  viewCommand("ViewRefreshMainWindow", tr("Refresh Main Window"),
              tr("Repaint the main editor window in case of display corruption."), QKeySequence(),
              &MainWindow::repaintWindow);
  // ---- The browser's address field follows its panel's width ----
  if (WBAddressBarPanel) new ResizeWatcher(WBAddressBarPanel, [this] { browserPreview_->fitAddressBoxToPanel(); });
}

// ==== The repaint ====

void MainWindow::repaintWindow() {
  for (QWidget* child : findChildren<QWidget*>()) child->update();
  repaint();
}
