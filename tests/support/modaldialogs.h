// Driving modal dialogs in GUI tests: an action run on a dialog once it shows modally (polled, so
// that a slow start does not miss it), and a window's picture with a dialog drawn where it stands.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <functional>

namespace orvane::test {

// Runs act on the modal dialog named name once it is up; a different dialog is a failure, and is
// rejected when the tries run out. The tries, 50 ms apart, last two minutes: a dialog that is slow
// to come up on a loaded machine is still waited for.
inline void whenDialogOpens(const QString& name, std::function<void(QDialog*)> act, int tries = 2400) {
  QTimer::singleShot(50, [name, act, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->objectName() == name && dialog->isVisible()) {
      act(dialog);
    } else if (tries > 0) {
      whenDialogOpens(name, act, tries - 1);
    } else if (dialog) {
      ADD_FAILURE() << "dialog " << dialog->objectName().toStdString() << " instead of " << name.toStdString();
      dialog->reject();
    } else {
      ADD_FAILURE() << "dialog " << name.toStdString() << " never showed";
    }
  });
}

// The window with the dialog drawn where it stands over it.
inline QImage windowWithDialog(QWidget* window, QWidget* dialog) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  painter.drawPixmap(window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
  return image;
}

}  // namespace orvane::test
