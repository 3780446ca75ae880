// Open From Web: the command that asks for an address and request options, starting a download
// into a file of this instance's temporary folder, and opening a finished download as a new,
// unnamed document that keeps its request options. Each download writes its own unique file, so
// two downloads never share one.
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <unistd.h>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/webrequest.h"
#include "editor/mainwindow.h"
#include "web/openfromwebdialog.h"

namespace {

// The Open From the Web dialog in its editor use; tests may put another in its place.
MainWindow::OpenFromWebDialogRunner& openFromWebDialog() {
  static MainWindow::OpenFromWebDialogRunner dialog = showOpenFromWebDialog;
  return dialog;
}

// Boxes about a download belong to its progress window while that lives, else to the main window.
QWidget* progressOwner(const WebRequest* request, QWidget* mainWindow) {
  if (auto* window = dynamic_cast<QWidget*>(request->progressWindow)) return window;
  return mainWindow;
}

// A redirected page is named after the address it came from in the end, which is also what its
// relative links resolve against and what a reload fetches. Credentials given for the first
// address are not kept for another origin.
void takeFinalAddress(WebRequest& request) {
  const QUrl first(QString::fromStdU16String(request.url.toU16String()));
  const QUrl last(QString::fromStdU16String(request.location.toU16String()));
  if (!last.isValid() || last.isRelative()) return;
  if (first.scheme().compare(last.scheme(), Qt::CaseInsensitive) != 0 ||
      first.host().compare(last.host(), Qt::CaseInsensitive) != 0 ||
      first.port(first.scheme() == QLatin1String("https") ? 443 : 80) !=
          last.port(last.scheme() == QLatin1String("https") ? 443 : 80))
    request.clearCredentials();
  request.setUrl(request.location.view());
}

void removeFile(const StrStoreW& path) {
  if (!path.isEmpty()) QFile::remove(QString::fromStdU16String(path.toU16String()));
}

}  // namespace

void MainWindow::setOpenFromWebDialog(OpenFromWebDialogRunner dialog) {
  openFromWebDialog() = dialog ? std::move(dialog) : OpenFromWebDialogRunner(showOpenFromWebDialog);
}

void MainWindow::FileOpenFromTheWebClick(QObject*) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  if (WebRequest* request = openFromWebDialog()(this)) startOpenFromWeb(request, u"QELOpenFromWeb", 1);
}

void MainWindow::startOpenFromWeb(WebRequest* request, const char16_t* fileName, int flags) {
  if (!request) return;
  std::unique_ptr<WebRequest> owned;
  if (flags & 0x2) {
    owned = std::make_unique<WebRequest>();
    owned->assign(*request);
  } else {
    owned.reset(request);
  }
  RuntimeState* state = appEngineState();
  if (!state) return;
  // A new file of its own (created exclusively) named after fileName, in this instance's folder.
  const QString pattern = QString::fromStdU16String(state->tempFolder.toU16String()) + QLatin1Char('/') +
                          QString::fromUtf16(fileName ? fileName : u"") + QStringLiteral("-XXXXXX.txt");
  QTemporaryFile local(pattern);
  local.setAutoRemove(false);
  if (!local.open()) {
    // Nothing can be received without its file: say which and why, and fetch nothing.
    const std::u16string content = u"Cannot create the temporary file that receives the document (" +
                                   local.errorString().toStdU16String() + u"): " +
                                   QFileInfo(pattern).absolutePath().toStdU16String();
    setStatusBarText(content.c_str(), 2);
    showMessageBox(this, content.c_str(), u"Orvane: Open From The Web Failed", mb::kErrorBox, u"Failed.",
                   nullptr);
    return;
  }
  local.close();
  owned->downloadFile.setString(local.fileName().toStdU16String().c_str());
  owned->downloadFlags = WebRequest::kOpenAsNewDocument;
  if (downloadDocumentFromWeb(owned.get()) < 0) {
    removeFile(owned->downloadFile);
    return;
  }
  // The download owns the request until its completion hands it to openDownloadedDocument.
  pendingDownloads.push_back(std::move(owned));
}

void MainWindow::openDownloadedDocument(WebRequest* request) {
  // The request stays owned by the pending list until it is handed to a document or dropped here.
  std::unique_ptr<WebRequest> owned;
  for (auto it = pendingDownloads.begin(); it != pendingDownloads.end(); ++it) {
    if (it->get() == request) {
      owned = std::move(*it);
      pendingDownloads.erase(it);
      break;
    }
  }
  if (!request || !programMayAct()) return;
  const QString local = QString::fromStdU16String(request->downloadFile.toU16String());
  const QFileInfo file(local);
  if (local.isEmpty() || !file.exists()) return;
  if (request->result < 0) {
    // A failed download (an error status, no answer, a cancel) has had its one box: neither the
    // server's error page nor an empty file is opened or reported again.
    QFile::remove(local);
    return;
  }
  if (file.size() == 0) {
    if (!(request->flags & WebRequest::kQuietWhenEmpty)) {
      setStatusBarText(u"Document is empty.", 0x18);
      showMessageBox(progressOwner(request, this), u"", u"Orvane: Document Empty", mb::kInformationBox,
                     u"Document is empty.", nullptr);
    }
    // An empty download opens nothing; its file is left in the folder.
    return;
  }
  // Flag 1: the file's content as a new, unnamed, unchanged HTML document with the request's
  // options, quiet and without focus change, made writable. Flag 2: the opening that started the
  // download, the same document without the quiet and writable steps. The file goes either way.
  const bool asNewDocument = request->downloadFlags & WebRequest::kOpenAsNewDocument;
  if (!asNewDocument && !(request->downloadFlags & WebRequest::kOpenIntoNewTab)) return;
  if (!(request->downloadFlags & WebRequest::kDownloadNoOpen)) {
    if ((request->flags & WebRequest::kRedirected) && !request->location.isEmpty())
      takeFinalAddress(*request);
    NewFileTabRequest open;
    // The charset the server named decides how the bytes read; without one they are detected.
    open.codePage = request->getCodePage(-1);
    open.hasFileName = true;
    open.fileName = local.toStdU16String();
    open.webOptions = owned ? owned.release() : nullptr;
    open.flags = asNewDocument ? 0x580f : (0x80f | 0x4000);
    AddNewFileTab(&open);
    // A request that was not taken over (no document made) is dropped here.
    delete open.webOptions;
    if (asNewDocument && open.newDocument && open.newDocument->editDocument)
      open.newDocument->editDocument->setReadOnly(false);
  }
  QFile::remove(local);
}
