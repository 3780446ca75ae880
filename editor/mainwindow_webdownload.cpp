#include "document/document.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/panesetup.h"
#include "editor/webdownloads.h"
#include "web/webdownload.h"

void installWebDownloads() {
  setWebDocumentDownloader(downloadWebDocument);
  WebDownloadHost host;
  host.mainWindow = []() -> QWidget* { return mainWindowInstance(); };
  host.openDownloadedDocument = [](WebRequest* request) {
    if (MainWindow* form = mainWindowInstance()) form->fileCommands().openDownloadedDocument(request);
  };
  host.setMainWindowsEnabled = [](bool enabled) { setMainWindowsEnabled(enabled); };
  setWebDownloadHost(std::move(host));
}
