// Whether a command item of a window has a handler of the program: the connections to its
// triggered signal beyond those that its menus and toolbars make themselves.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QObject>
#include <QToolBar>

namespace orvane::test {

// Reads QObject's protected receivers() through a member pointer named in a subclass.
struct SignalPeek : QObject {
  static int receiversOf(const QObject* object, const char* signal) {
    return object ? (object->*(&SignalPeek::receivers))(signal) : 0;
  }
};

inline const char* const kTriggered = SIGNAL(triggered(bool));

// Menus and toolbars connect to the triggered signal of each item they show: the connections one
// of each makes, measured on a fresh item.
struct ContainerConnections {
  int menu = 0;
  int toolbar = 0;
  ContainerConnections() {
    QAction probe(QStringLiteral("probe"));
    const int alone = SignalPeek::receiversOf(&probe, kTriggered);
    {
      QMenu menuProbe;
      menuProbe.addAction(&probe);
      menu = SignalPeek::receiversOf(&probe, kTriggered) - alone;
    }
    {
      QToolBar barProbe;
      barProbe.addAction(&probe);
      toolbar = SignalPeek::receiversOf(&probe, kTriggered) - alone;
    }
  }
};

// Whether a handler of the program hears the item: connections beyond those of its menus and
// toolbars, or its group's.
inline bool hasHandler(QAction* action) {
  static const ContainerConnections containers;
  int internal = 0;
  for (QObject* owner : action->associatedObjects()) {
    if (qobject_cast<QMenu*>(owner)) internal += containers.menu;
    if (qobject_cast<QToolBar*>(owner)) internal += containers.toolbar;
  }
  const int toggled = SignalPeek::receiversOf(action, SIGNAL(toggled(bool)));
  if (SignalPeek::receiversOf(action, kTriggered) - internal > 0 || toggled > 0) return true;
  if (QActionGroup* group = action->actionGroup())
    if (SignalPeek::receiversOf(group, SIGNAL(triggered(QAction*))) > 0) return true;
  return false;
}

}  // namespace orvane::test
