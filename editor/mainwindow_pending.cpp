// Commands the window shows but cannot carry out yet: each is disabled with a tooltip that says
// why, and stays disabled when the interface refresh would enable it, so that no menu item,
// toolbar button or pop-up item is enabled without a handler.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QToolBar>

#include <initializer_list>

#include "editor/mainwindow.h"

namespace {

constexpr const char* kPendingProperty = "orvanePendingReason";

struct PendingGroup {
  const char* reason;
  std::initializer_list<const char*> names;
};

// What each group of commands waits for, and the object names of its items.
const PendingGroup kPendingCommands[] = {
    {"Cut, copy, paste and select all of the editor come in a later version.",
     {"EditorPopupCut", "EditorPopupCopy", "EditorPopupPaste", "EditorPopupSelectAll"}},
};

void disableWithReason(QAction* action, const QString& reason) {
  if (!action || action->property(kPendingProperty).isValid()) return;
  action->setProperty(kPendingProperty, reason);
  action->setEnabled(false);
  action->setToolTip(reason);
  action->setStatusTip(reason);
  // The interface refresh enables items by the state of the document: these stay off.
  QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
    if (enabled) action->setEnabled(false);
  });
}

}  // namespace

QString pendingCommandReason(const QAction* action) {
  return action ? action->property(kPendingProperty).toString() : QString();
}

void TQELQEForm::disablePendingCommands() {
  for (const PendingGroup& group : kPendingCommands) {
    const QString reason = tr("Not available yet: %1").arg(tr(group.reason));
    for (const char* name : group.names) {
      for (QAction* action : findChildren<QAction*>(QString::fromLatin1(name))) disableWithReason(action, reason);
    }
  }
}
