// The open and save dialogs over QFileDialog.
#include "editor/filechooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "editor/fileencodingdialog.h"

namespace {

QString qstr(const std::u16string& text) { return QString::fromStdU16String(text); }

// The folder itself when it exists, else its nearest existing parent, else the home folder: a
// remembered folder may be gone (or, in a fresh home, never made), and a dialog opened in it would
// offer names in a folder where nothing can be saved.
QString existingFolder(const QString& folder) {
  if (QDir::isRelativePath(folder)) return QDir::homePath();
  QString path = QDir::cleanPath(folder);
  while (!QFileInfo(path).isDir()) {
    const QString parent = QDir::cleanPath(path + QStringLiteral("/.."));
    if (parent == path) return QDir::homePath();
    path = parent;
  }
  return path;
}

bool runDialog(QFileDialog* dialog, const FileDialogSetup& setup, FileDialogAnswer& answer, bool save) {
  if (!dialog) return false;
  const QFileDialog::Options options = dialog->options();
  const QFileDialog::FileMode mode = dialog->fileMode();
  const QFileDialog::AcceptMode acceptMode = dialog->acceptMode();
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile
                            : (setup.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
  dialog->setWindowTitle(qstr(setup.title));
  dialog->setDefaultSuffix(qstr(setup.defaultSuffix));
  dialog->setNameFilters(setup.nameFilters);
  if (setup.filterIndex >= 1 && setup.filterIndex <= setup.nameFilters.size())
    dialog->selectNameFilter(setup.nameFilters.at(setup.filterIndex - 1));
  if (!setup.folder.empty()) dialog->setDirectory(existingFolder(qstr(setup.folder)));
  dialog->selectFile(qstr(setup.fileName));
  // The dialog's owner may be destroyed while it is open (an exit), and the dialog with it.
  const QPointer<QFileDialog> alive(dialog);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  if (!alive) return false;
  // The dialog is kept for the next time, hidden; the completion list of its name box is a
  // window of its own and would stay on screen after it.
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  if (accepted) {
    answer.files.clear();
    for (const QString& file : dialog->selectedFiles()) answer.files.push_back(file.toStdU16String());
    const int index = setup.nameFilters.indexOf(dialog->selectedNameFilter());
    answer.filterIndex = index >= 0 ? index + 1 : setup.filterIndex;
  }
  dialog->setOptions(options);
  dialog->setFileMode(mode);
  dialog->setAcceptMode(acceptMode);
  return accepted && !answer.files.empty();
}

}  // namespace

bool FileChooser::chooseOpen(QFileDialog* dialog, const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return runDialog(dialog, setup, answer, false);
}

bool FileChooser::chooseSave(QFileDialog* dialog, const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return runDialog(dialog, setup, answer, true);
}

bool FileChooser::chooseFolder(QWidget* owner, const FileDialogSetup& setup, std::u16string& folder) {
  // The dialog is made on the heap as the owner's child: an exit while it is open destroys the owner
  // and the dialog with it, which a dialog on the stack (as QFileDialog::getExistingDirectory makes
  // it) cannot survive. That counts as cancelled.
  const QPointer<QFileDialog> dialog =
      new QFileDialog(owner, qstr(setup.title), setup.folder.empty() ? QString() : existingFolder(qstr(setup.folder)));
  struct Release {
    const QPointer<QFileDialog>& dialog;
    ~Release() { delete dialog.data(); }
  } release{dialog};
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  if (!dialog || !accepted) return false;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.constFirst().isEmpty()) return false;
  folder = chosen.constFirst().toStdU16String();
  return true;
}

std::unique_ptr<EncodingChooser> createEncodingChooser(QWidget* owner, std::function<FileChooser*()> chooser,
                                                       QFileDialog* openDialog, QFileDialog* saveDialog) {
  return std::make_unique<FileEncodingChooser>(owner, std::move(chooser), openDialog, saveDialog);
}
