#include "app/filedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <cstring>

#include "app/waits.h"
#include "core/pathprocessorw.h"

namespace {

QString toQString(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), text.length); }

// The file name part of the path and the path without its last part.
void splitPath(const StrStoreW& path, QString& fileName, QString& folder) {
  StrStoreW name;
  getFileNamePart(name, path.c_str(), false);
  StrStoreW dir(path);
  removeLastPathSegment(dir, kPathSeparatorFile);
  dir.trim(0);
  if (dir.isEmpty() && path.c_str()[0] == u'/') dir.setString(u"/");
  fileName = toQString(name);
  folder = toQString(dir);
}

// Proposes a file name. QFileDialog::selectFile ignores an empty name, so the name field of Qt's
// own dialog is cleared for it.
void proposeFileName(QFileDialog* dialog, const QString& name) {
  if (!name.isEmpty()) {
    dialog->selectFile(name);
    return;
  }
  if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->clear();
}

}  // namespace

void setupFileDialog(QFileDialog* dialog, const StrStoreW& path, unsigned flags) {
  if (!dialog || std::strcmp(dialog->metaObject()->className(), "QFileDialog") != 0) return;
  if (path.isEmpty()) {
    dialog->setDirectory(QString());
    proposeFileName(dialog, QString());
    return;
  }
  StrStoreW entry(path);
  if ((flags & kFileDialogPathList) && dialog->acceptMode() == QFileDialog::AcceptOpen) entry.truncateAtChar(u';');
  QString fileName;
  QString folder;
  splitPath(entry, fileName, folder);
  dialog->setDirectory(folder);
  if (!(flags & kFileDialogFolderOnly)) proposeFileName(dialog, fileName);
}

QWidget* activeWindowControl() {
  QWidget* form = QApplication::activeWindow();
  return form ? form->focusWidget() : nullptr;
}

void safeSetFocus(QWidget* control) {
  if (!control || isApplicationTerminating()) return;
  if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) return;
  try {
    control->setFocus(Qt::OtherFocusReason);
  } catch (...) {
    // Moving the focus is a courtesy; a failure of it is dropped.
  }
}

bool isFocusInside(const QWidget* control) {
  const QWidget* focused = QApplication::focusWidget();
  if (!control || !focused) return false;
  return control == focused || control->isAncestorOf(focused);
}

QStringList fileDialogNameFilters(const StrStoreW& filterText) {
  QStringList filters;
  const QStringList parts = QString::fromStdU16String(filterText.toU16String()).split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& entry = parts[i];
    const qsizetype open = entry.indexOf(u'(');
    const QString name = (open < 0 ? entry : entry.left(open)).trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      if (!pattern.isEmpty()) patterns << pattern;
    }
    if (patterns.isEmpty()) continue;
    filters << name + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}
