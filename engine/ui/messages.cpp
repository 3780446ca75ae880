// The engine's small windows: the quick help on message ids, the About box, the question before HTML
// Tidy runs on a document that is not HTML, and the help of a program flag.

#include <curl/curl.h>
#include <tidy/tidy.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "configuration.h"
#include "handles.h"
#include "qelvalidator.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

namespace {

const QString kTitle = QStringLiteral("Validator engine");

const QString kQuickHelp = QStringLiteral(
    "Every message of the validator has a message id (shown with the message).\n\n"
    "Message options work by id: a message can be switched off, or given another type (error, warning, "
    "comment or message). Change them in the options window on the page \"Message IDs\", or from a "
    "message's context menu in the results.\n\n"
    "Ids below 1000 are HTML Tidy's report codes; the engine's own checks use 100001 and above "
    "(101000 CSS, 102000 script, 103000 JSON, 104000 link lists, 105000 SEO, 106000 mobile, 107000 spelling).");

// The About box: 1 when "Check for updates" was pressed.
int32_t aboutBox(QWidget* parent) {
  ModalWindow<QDialog> window(parent);
  QDialog& dialog = *window;
  dialog.setWindowTitle(QStringLiteral("About the validator engine"));
  auto* layout = new QVBoxLayout(&dialog);
  const auto [file, version] = engineState().editorConfigurationFacts();
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  QStringList lines;
  lines << QStringLiteral("Validator engine %1").arg(QString::fromUtf16(qel::kEngineVersionText))
        << QStringLiteral("Configuration: %1").arg(file.isEmpty() ? QStringLiteral("(none loaded)") : file)
        << QStringLiteral("Configuration version: %1").arg(version.isEmpty() ? QStringLiteral("(none)") : version)
        << QStringLiteral("HTML Tidy %1").arg(QString::fromUtf8(tidyLibraryVersion()))
        << QStringLiteral("libcurl %1").arg(QString::fromLatin1(curl && curl->version ? curl->version : "?"))
        << QString()
        << QStringLiteral("Stored but not checked by this engine: SGML parser messages (1030), JavaScript Lint (1032), "
                          "JSLint (1037), JSHint (1042).");
  layout->addWidget(plainLabel(lines.join(QLatin1Char('\n')), &dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QPushButton* update = buttons->addButton(QStringLiteral("Check for updates"), QDialogButtonBox::ActionRole);
  bool updateAsked = false;
  QObject::connect(update, &QPushButton::clicked, &dialog, [&] {
    updateAsked = true;
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  window.exec();
  return updateAsked ? 1 : 0;
}

}  // namespace

int32_t displayMessage(intptr_t owner, int32_t message, int32_t options) {
  if (message != qel::kMessageQuickHelp && message != qel::kMessageAbout && message != qel::kMessageTidyQuestion) return -1;
  const int32_t mode = dialogMode();
  if (mode != 0) {
    recordDisplayRequest(message, options, QString());
    return message == qel::kMessageTidyQuestion && mode == 1 ? 1 : 0;
  }
  if (!onGuiThread()) return 0;
  QWidget* parent = ownerWidget(owner);
  switch (message) {
    case qel::kMessageQuickHelp:
      askPlain(parent, QMessageBox::Information, QStringLiteral("Message IDs"), kQuickHelp, QMessageBox::Ok, QMessageBox::Ok);
      return 0;
    case qel::kMessageAbout:
      return aboutBox(parent);
    default:
      return askPlain(parent, QMessageBox::Question, kTitle, QStringLiteral("This document is not HTML. Run HTML Tidy anyway?"),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes
                 ? 1
                 : 0;
  }
}

int32_t programFlagHelp(intptr_t owner, intptr_t number, int32_t options) {
  if (dialogMode() != 0) {
    recordDisplayRequest(qel::kHelpProgramFlag, options, QString::number(number));
    return 0;
  }
  if (!onGuiThread()) return 0;
  // The configuration as the user's files hold it now.
  Configuration configuration;
  configuration.load();
  const int32_t n = number > 0 && number < 0x7fffffff ? static_cast<int32_t>(number) : 0;
  const QString description = configuration.programFlagDescription(n);
  const QString help = configuration.programFlagHelp(n);
  QString text = QStringLiteral("Program flag %1").arg(number);
  text += description.isEmpty() ? QStringLiteral("\n\nThe configuration does not describe this flag.")
                                : QStringLiteral("\n\n") + description;
  if (!help.isEmpty()) text += QStringLiteral("\n\n") + help;
  askPlain(ownerWidget(owner), QMessageBox::Information, QStringLiteral("Program flag help"), text, QMessageBox::Ok,
           QMessageBox::Ok);
  return 0;
}

}  // namespace qelengine::ui
