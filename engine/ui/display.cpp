// Display requests: web addresses and local documents (35001) and help topics (35002), opened with the
// desktop's handlers on the GUI thread. Only documents are opened: a local target must be an existing
// regular file with a document extension, so nothing is ever run.

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include "files.h"
#include "log.h"
#include "qelvalidator.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

namespace {

const QLatin1String kHelpIndex("index.htm");

bool isDocumentName(const QString& fileName) {
  // "log" is the engine log's own (a text file).
  static const char* const kExtensions[] = {"html", "htm", "xhtml", "xml", "txt", "log",
                                            "css",  "pdf", "png",   "jpg", "gif", "svg"};
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  for (const char* e : kExtensions)
    if (suffix == QLatin1String(e)) return true;
  return false;
}

// The address of a local document to open, or an empty address (logged) when it may not be opened.
QUrl localDocument(const QString& path) {
  const QFileInfo info(path);
  const QString real = info.isAbsolute() ? info.canonicalFilePath() : QString();  // links resolved
  if (real.isEmpty() || !QFileInfo(real).isFile() || !isDocumentName(real)) {
    logLine(QStringLiteral("Not opened: %1 is not an existing document file.").arg(path));
    return {};
  }
  return QUrl::fromLocalFile(real);
}

// What request 35001 may open for `text`: http, https and mailto addresses and local documents.
QUrl addressTarget(const QString& text, int32_t options) {
  if (options & qel::kShowInAssociatedProgram) {
    const QUrl asUrl(text, QUrl::StrictMode);
    return localDocument(asUrl.isLocalFile() ? asUrl.toLocalFile() : text);
  }
  if (text.startsWith(QLatin1Char('/'))) return localDocument(text);
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && scheme == QLatin1String("file")) return localDocument(url.toLocalFile());
  if (url.isValid() && ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()))
    return url;
  if (url.isValid() && scheme == QLatin1String("mailto") && !url.path().isEmpty()) return url;
  logLine(QStringLiteral("Not opened: %1 is neither a web address nor a local document.").arg(text.left(200)));
  return {};
}

// The help page of a topic: a bare file name inside the help folder, else the index.
QUrl helpTarget(const QString& topic) {
  const QString folder = shippedHelpDir();
  const bool bare = !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && !topic.contains(QLatin1Char('\\')) &&
                    !topic.contains(QLatin1String("..")) && !topic.contains(QChar(0));
  const QString page = folder + QLatin1Char('/') + topic;
  if (bare && QFileInfo(page).isFile()) return QUrl::fromLocalFile(page);
  return QUrl::fromLocalFile(folder + QLatin1Char('/') + kHelpIndex);
}

void openOnGuiThread(const QUrl& url) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QGuiApplication*>(app)) {
    logLine(QStringLiteral("Not opened: %1 (the program has no windows).").arg(url.toDisplayString()));
    return;
  }
  const auto open = [url] {
    if (!QDesktopServices::openUrl(url)) logLine(QStringLiteral("The desktop could not open %1.").arg(url.toDisplayString()));
  };
  if (QThread::currentThread() == app->thread())
    open();
  else
    QMetaObject::invokeMethod(app, open, Qt::QueuedConnection);  // the caller does not wait
}

}  // namespace

int32_t displayRequest(int32_t request, const QString& text, int32_t options) {
  if (request != qel::kShowAddress && request != qel::kShowHelpTopic) return -1;
  if (dialogMode() != 0) {
    recordDisplayRequest(request, options, text);
    return 0;
  }
  if (request == qel::kShowAddress && text.isEmpty()) return 0;
  const QUrl url = request == qel::kShowAddress ? addressTarget(text, options) : helpTarget(text);
  if (!url.isEmpty()) openOnGuiThread(url);
  return 0;
}

}  // namespace qelengine::ui
