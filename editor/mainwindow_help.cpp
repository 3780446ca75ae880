// The main window's Help menu commands: the troubleshooting report copied to the clipboard, and the
// kind of the network connection it names.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QNetworkInformation>

#include "editor/mainwindow.h"
#include "editor/troubleshooting.h"

void TQELQEForm::buildHelpMenuItems() {
  CopyProgramInfoToClipboard = HelpMenu->addAction(tr("Copy Program Info to Clipboard"));
  CopyProgramInfoToClipboard->setObjectName(QStringLiteral("CopyProgramInfoToClipboard"));
  const QString hint = tr("Copies information about the program and the computer to the clipboard.");
  CopyProgramInfoToClipboard->setToolTip(hint);
  CopyProgramInfoToClipboard->setStatusTip(hint);
  connect(CopyProgramInfoToClipboard, &QAction::triggered, this, [this] { CopyProgramInfoToClipboardClick(); });
}

uint8_t TQELQEForm::getWebConnectionType() {
  // The connection-state backend is loaded on the first call and kept for the run; each call asks again.
  static const bool loaded = QNetworkInformation::loadDefaultBackend();
  QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (!info) return kWebConnectionUnknown;
  if (info->supports(QNetworkInformation::Feature::Reachability) &&
      info->reachability() == QNetworkInformation::Reachability::Disconnected)
    return kWebConnectionNone;
  if (!info->supports(QNetworkInformation::Feature::TransportMedium)) return kWebConnectionUnknown;
  switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
    case QNetworkInformation::TransportMedium::WiFi: return kWebConnectionLan;
    case QNetworkInformation::TransportMedium::Cellular: return kWebConnectionModem;
    default: return kWebConnectionUnknown;
  }
}

void TQELQEForm::CopyProgramInfoToClipboardClick() {
  const std::u16string report = buildTroubleshootingReport(gatherTroubleshootingSources(this, getWebConnectionType()));
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(report));
  showMessage(u"Program information that may be helpful with troubleshooting has been copied to the clipboard.\n\n"
              u"You can now paste this information into emails or messages that you send to Kestrune LLC.",
              u"Orvane: Information Copied", 2, u"Program information has been copied.", nullptr);
}
