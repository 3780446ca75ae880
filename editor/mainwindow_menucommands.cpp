// Single commands of the main window's File and Help menus: the New from Template pop-up and the
// WCAG 1.0 help page; also the wiring of the results window's information panels and the Open
// Documents list's pop-up.
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editview.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

bool commandsStarted() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load() && programMayAct();
}

// A left click on one of the results window's information panels.
class PanelClickFilter : public QObject {
 public:
  PanelClickFilter(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      window_->MessagesPanelClick(watched);
      return true;
    }
    return false;
  }

 private:
  MainWindow* window_;
};

}  // namespace

QAction* MainWindow::addCommandItem(QMenu* menu, const char* name, const QString& caption,
                                    const QString& hint) {
  // An item that another command family has already placed keeps its place.
  if (auto* placed = findChild<QAction*>(QString::fromLatin1(name))) return placed;
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) {
    item->setToolTip(hint);
    item->setStatusTip(hint);
  }
  return item;
}

void MainWindow::buildMenuCommandItems() {

  if (auto* accessibility = findChild<QMenu*>(QStringLiteral("LinksAccessibility")))
    connect(addCommandItem(accessibility, "LinksWCAG10",
                           tr("Web Content Accessibility Guidelines 1.0 (WCAG 1.0)")),
            &QAction::triggered, this, &MainWindow::LinksWCAG10Click);
}

void MainWindow::connectCommandControls() {
  // The results window's information panels validate when clicked.
  auto* panelClicks = new PanelClickFilter(this);
  for (QWidget* panel : {static_cast<QWidget*>(MessagesPanel), LinksPanel}) {
    if (!panel) continue;
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(panelClicks);
  }
  // The Open Documents list's pop-up menu.
  if (OpenedListView && OpenDocsPopup) {
    OpenedListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OpenedListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenDocsPopup->popup(OpenedListView->viewport()->mapToGlobal(at)); });
  }
}

void MainWindow::MessagesPanelClick(QObject* sender) {
  if (!commandsStarted()) return;
  validate(sender, nullptr, -1, 1);
}

// ---- Help pages ----

void MainWindow::LinksWCAG10Click() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kWcag10Page);
}

