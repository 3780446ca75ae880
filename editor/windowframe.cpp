// The command families' base: the frame it is given and the making of its items; and the placing
// of an item in a container that several families fill.
#include "editor/windowframe.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QWidgetAction>

#include <cstring>
#include <exception>

#include "app/entry.h"
#include "core/exceptions.h"

CommandFamily::CommandFamily(WindowFrame& frame, const char* name) : QObject(frame.frameWidget()), frame_(frame) {
  setObjectName(QString::fromLatin1(name));
}

namespace {

void describe(QAction* item, const char* name, const QString& hint, const QKeySequence& keys) {
  item->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) {
    item->setToolTip(hint);
    item->setStatusTip(hint);
  }
  if (!keys.isEmpty()) {
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WindowShortcut);
  }
}

}  // namespace

QAction* CommandFamily::makeItem(Container where, const char* name, const QString& text, const QString& hint,
                                 const QKeySequence& keys) {
  auto* item = new QAction(text, frame_.frameWidget());
  describe(item, name, hint, keys);
  frame_.place(where, item);
  return item;
}

QAction* CommandFamily::makeMenuItem(QMenu* menu, const char* name, const QString& text, const QString& hint,
                                     const QKeySequence& keys) {
  QAction* item = menu->addAction(text);
  describe(item, name, hint, keys);
  return item;
}

QAction* CommandFamily::makeCopyItem(QObject* owner, const char* name, QAction* source, const QString& text) {
  auto* copy = new QAction(source ? source->icon() : QIcon(), text, owner);
  copy->setObjectName(QString::fromLatin1(name));
  if (source) {
    copy->setEnabled(source->isEnabled());
    QObject::connect(source, &QAction::enabledChanged, copy, &QAction::setEnabled);
    QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
  }
  return copy;
}

namespace {

// An item's name in the order: its own, its submenu's, or that of the widget it shows.
QString placeName(const QAction* item) {
  if (!item->objectName().isEmpty()) return item->objectName();
  if (item->menu()) return item->menu()->objectName();
  const auto* shown = qobject_cast<const QWidgetAction*>(item);
  return shown && shown->defaultWidget() ? shown->defaultWidget()->objectName() : QString();
}

}  // namespace

void placeInOrder(QWidget* container, QAction* item, const char* const* order, size_t count) {
  // The item's rank; an item the order does not name goes at the end.
  const QByteArray name = placeName(item).toLatin1();
  size_t rank = count;
  for (size_t i = 0; i < count; ++i)
    if (name == order[i]) {
      rank = i;
      break;
    }
  QAction* before = nullptr;
  if (rank < count) {
    // Before the first item already there that the order puts after it.
    for (QAction* present : container->actions()) {
      const QByteArray other = placeName(present).toLatin1();
      if (other.isEmpty()) continue;
      for (size_t i = rank + 1; i < count && !before; ++i)
        if (other == order[i]) before = present;
      if (before) break;
    }
  }
  container->insertAction(before, item);
}

void runCommandGuarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const Exception& error) {
    showEntryException(error.message());
  } catch (const std::exception& error) {
    showEntryException(QString::fromUtf8(error.what()).toStdU16String());
  }
}

QMenu* mirrorMenu(QMenu* target, QWidget* parent, QObject* context) {
  auto* mirror = new QMenu(target->title(), parent);
  mirror->setObjectName(target->objectName() + QStringLiteral("Mirror"));
  QObject::connect(mirror, &QMenu::aboutToShow, context, [mirror, target] {
    emit target->aboutToShow();
    mirror->clear();
    mirror->addActions(target->actions());
  });
  return mirror;
}
