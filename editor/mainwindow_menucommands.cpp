// The wiring of the results window's information panels and the Open Documents list's pop-up.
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
#include "editor/validation/validationcommands.h"

namespace {

// A left click on one of the results window's information panels.
class PanelClickFilter : public QObject {
 public:
  PanelClickFilter(MainWindow* form) : QObject(form), window_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      window_->validationCommands().validateFromInformationPanel(watched);
      return true;
    }
    return false;
  }

 private:
  MainWindow* window_;
};

}  // namespace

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
