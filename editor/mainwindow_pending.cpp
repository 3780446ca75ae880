// The window's commands and members that wait for work still to be done.
//
// Commands the window shows but cannot carry out yet: each is disabled with a tooltip that says
// why, and stays disabled when the interface refresh would enable it, so that no menu item,
// toolbar button or pop-up item is enabled without a handler.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QToolBar>

#include <initializer_list>
#include <set>
#include <string>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "editor/mainwindow.h"

namespace {

constexpr const char* kPendingProperty = "orvanePendingReason";

struct PendingGroup {
  const char* reason;
  std::initializer_list<const char*> names;
};

// What each group of commands waits for, and the object names of its items.
const PendingGroup kPendingCommands[] = {
    {"the view toggles come in a later version.", {"ViewSymbolsBtn", "ViewSpecialSymbols"}},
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

// ==== The seams' members waiting for later commands ====
// The Batch Wizard, bookmarks, the quick update check and the update check from the menu, Open
// From Web's stored passwords and the menu bar's item widths. Each later piece of work replaces its bodies
// here and takes its items out of kPendingCommands above.


void TQELQEForm::notAvailableYet(const char16_t* command) {
  static std::set<std::u16string> written;
  if (!written.insert(command).second) return;
  const std::u16string line = std::u16string(command) + u": not available yet";
  writeDebugLog(editorApplication, line.c_str());
}

void TQELQEForm::openBatchWizardOptions() { notAvailableYet(u"BatchWizardOptions"); }
void TQELQEForm::setMenuBarItemMinWidth(QAction*, int) { notAvailableYet(u"MenuBarItemMinWidth"); }

// ==== End of the seams' members waiting for later commands ====
