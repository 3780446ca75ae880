// The configuration commands that ask the user: save as and load (0x10, 0x80), export and import of the
// program flags (0x8000, 0x10000), the reset question (0x40004) and the exit prompt (0x100).
//
// A file read through these dialogs may come from anywhere: it is size-limited, must be strict UTF-8
// and our format, and a file that fails changes nothing. Files are written atomically.

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

#include "configuration.h"
#include "files.h"
#include "handles.h"
#include "log.h"
#include "qelvalidator.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

namespace {

constexpr qint64 kMaxConfigurationBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxProgramFlagsBytes = 1024 * 1024;
const QString kTitle = QStringLiteral("Validator configuration");
const QString kFilter = QStringLiteral("Configuration files (*.conf);;All files (*)");

// Reads a regular file of at most `limit` bytes; false with the reason otherwise.
bool readLimited(const QString& path, qint64 limit, QByteArray* bytes, QString* why) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    *why = QStringLiteral("it is not a file");
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("it cannot be read");
    return false;
  }
  *bytes = file.read(limit + 1);
  if (bytes->size() > limit) {
    *why = QStringLiteral("it is larger than %1 KiB").arg(limit / 1024);
    return false;
  }
  return true;
}

QString chooseFile(QWidget* parent, const QString& caption, bool save) {
  ModalWindow<QFileDialog> dialog(parent, caption, QString(), kFilter);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) dialog->setDefaultSuffix(QStringLiteral("conf"));
  if (dialog.exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().constFirst();
}

void refuse(QWidget* parent, const QString& what, const QString& path, const QString& why) {
  logLine(QStringLiteral("%1 %2: %3.").arg(what, path, why));
  askPlain(parent, QMessageBox::Warning, kTitle, QStringLiteral("%1 %2:\n%3.").arg(what, path, why), QMessageBox::Ok,
           QMessageBox::Ok);
}

// Writes the handle's configuration to its user copy; tells the user when that fails.
bool saveConfiguration(ConfigurationHandle& h) {
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.configuration.save() == 0;
}

}  // namespace

int32_t configurationFileDialog(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, uint32_t operation) {
  if (dialogMode() != 0 || !onGuiThread()) return 0;  // file dialogs are cancelled
  QWidget* parent = ownerWidget(owner);
  const bool save = operation == qel::kOpSaveAs || operation == qel::kOpExportProgramFlags;
  const bool flagsOnly = operation == qel::kOpExportProgramFlags || operation == qel::kOpImportProgramFlags;
  const QString caption = operation == qel::kOpSaveAs       ? QStringLiteral("Save the validator configuration as")
                          : operation == qel::kOpLoadFrom   ? QStringLiteral("Load a validator configuration")
                          : operation == qel::kOpExportProgramFlags ? QStringLiteral("Export the program flags")
                                                                    : QStringLiteral("Import program flags");
  const QString path = chooseFile(parent, caption, save);
  if (path.isEmpty()) return 0;

  if (save) {
    bool written = false;
    {
      std::lock_guard<std::mutex> lock(h->mutex);
      written = flagsOnly ? writeFileAtomically(path, h->configuration.exportProgramFlags()) : h->configuration.saveTo(path);
    }
    if (!written) {
      refuse(parent, QStringLiteral("Cannot write"), path, QStringLiteral("the file or its folder cannot be written"));
      return -1;
    }
    return 0;
  }

  QByteArray bytes;
  QString why;
  if (!readLimited(path, flagsOnly ? kMaxProgramFlagsBytes : kMaxConfigurationBytes, &bytes, &why)) {
    refuse(parent, QStringLiteral("Not loaded:"), path, why);
    return -1;
  }
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(h->mutex);
    taken = flagsOnly ? h->configuration.importProgramFlags(bytes, &why) : h->configuration.loadFromBytes(bytes, &why);
    if (taken && !flagsOnly && h->kind == Kind::EditorConfiguration) {
      engineState().setEditorLookupTables(h->configuration.lookupTables());
      engineState().setEditorConfigurationFacts(path, h->configuration.version());
    }
  }
  if (!taken) {
    refuse(parent, QStringLiteral("Not loaded:"), path, why);
    return -1;
  }
  logLine(QStringLiteral("%1 taken from %2.").arg(flagsOnly ? QStringLiteral("Program flags") : QStringLiteral("The configuration"), path));
  return 0;
}

int32_t resetQuestion(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h) {
  const int32_t mode = dialogMode();
  if (mode == 2 || (mode == 0 && !onGuiThread())) return 0;
  if (mode == 0 && askPlain(ownerWidget(owner), QMessageBox::Question, kTitle, QStringLiteral("Reset the configuration to its defaults?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return 0;
  {
    std::lock_guard<std::mutex> lock(h->mutex);
    h->configuration.resetToShipped();
    if (h->kind == Kind::EditorConfiguration) engineState().setEditorLookupTables(h->configuration.lookupTables());
  }
  if (!saveConfiguration(*h) && mode == 0)
    askPlain(ownerWidget(owner), QMessageBox::Warning, kTitle,
             QStringLiteral("The configuration was reset, but it could not be saved."), QMessageBox::Ok, QMessageBox::Ok);
  return 1;
}

int32_t exitPrompt(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h) {
  {
    std::lock_guard<std::mutex> lock(h->mutex);
    if (!h->configuration.modified()) return 0;
  }
  const int32_t mode = dialogMode();
  if (mode == 2 || (mode == 0 && !onGuiThread())) return 1;
  if (mode == 1) {
    if (saveConfiguration(*h)) return 0;
    logLine(QStringLiteral("The validator configuration could not be saved; the exit is declined."));
    return 1;
  }
  QWidget* parent = ownerWidget(owner);
  for (;;) {
    const QMessageBox::StandardButton answer =
        askPlain(parent, QMessageBox::Question, kTitle, QStringLiteral("Save changes to the validator configuration?"),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No) return 0;
    if (answer != QMessageBox::Yes) return 1;
    if (saveConfiguration(*h)) return 0;
    askPlain(parent, QMessageBox::Warning, kTitle,
             QStringLiteral("The validator configuration could not be saved. Its folder may not be writable."),
             QMessageBox::Ok, QMessageBox::Ok);
  }
}

}  // namespace qelengine::ui
