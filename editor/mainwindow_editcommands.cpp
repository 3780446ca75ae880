// The main window's generic pop-up menu as it opens, and the open-documents pop-up's Save and Close.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/exceptions.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "editor/mainenginecalls.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/tools/toolcommands.h"
#include "engine/include/qelvalidator.h"

void MainWindow::buildEditingCommandItems() {
  // ---- The generic pop-up menu: its items follow the control it opens on ----
  connect(GenericEditPopup, &QMenu::aboutToShow, this, &MainWindow::GenericEditPopupPopup);

  // ---- The open-documents pop-up's Save and Close ----
  if (OpenDocsPopup) {
    QAction* head = OpenDocsPopup->actions().value(0);
    if (save_->OpenedSave) OpenDocsPopup->insertAction(head, save_->OpenedSave);
    openDocuments_->makePopupItems(OpenDocsPopup, head, save_->OpenedSave, tools_->copyListedPathItem);
  }
}

namespace {

// The control the generic pop-up menu was opened on, when it is an edit view or a memo.
QObject* genericPopupControl(QMenu* menu) {
  QObject* control = menu ? menu->property("popupControl").value<QObject*>() : nullptr;
  if (qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control)) return control;
  return nullptr;
}

}  // namespace

void MainWindow::GenericEditPopupPopup() {
  QObject* control = genericPopupControl(GenericEditPopup);
  if (!control) return;
  // The menu works on the control it was opened on.
  if (auto* widget = qobject_cast<QWidget*>(control)) trySetActiveControl(this, widget);
  const QList<QAction*> items = GenericEditPopup->actions();
  const auto item = [&items](const char* name) -> QAction* {
    for (QAction* action : items)
      if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
  };
  const auto set = [&](const char* name, bool visible, bool enabled) {
    if (QAction* action = item(name)) {
      action->setVisible(visible);
      action->setEnabled(enabled);
    }
  };
  tools_->updatePopupItems(control);
  const bool readOnly = editIsReadOnly(control);
  const bool selection = editIsSelectionAvailable(control);
  const bool blank = editIsBlank(control);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  set("GenericMemoPopupPaste", true, !readOnly && clipboard && clipboard->hasText());
  set("GenericMemoPopupCut", true, !readOnly && selection);
  set("GenericMemoPopupCopy", true, selection);
  set("GenericMemoPopupSelectAll", true, !blank);
}
