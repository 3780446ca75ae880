#include "document/document.h"
#include "editor/mainwindow.h"
#include "editor/panesetup.h"
#include "editor/webdownloads.h"
#include "web/webdownload.h"

void installWebDownloads() {
  setWebDocumentDownloader(downloadWebDocument);
  WebDownloadHost host;
  host.mainWindow = []() -> QWidget* { return mainForm(); };
  host.openDownloadedDocument = [](WebRequest* request) {
    if (MainWindow* form = mainForm()) form->openDownloadedDocument(request);
  };
  host.setMainWindowsEnabled = [](bool enabled) { setMainWindowsEnabled(enabled); };
  setWebDownloadHost(std::move(host));
}
