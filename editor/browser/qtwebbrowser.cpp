// The integrated browser's control on Qt WebEngine.
#include "editor/browser/qtwebbrowser.h"

#include <QChildEvent>
#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <memory>

#include <unistd.h>

#include "app/messagebox.h"

namespace {

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Page texts go into the boxes as they are: the boxes' own line-break escape is escaped.
std::u16string boxText(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1String("\\n"), QLatin1String("\\\\n"));
  return shown.toStdU16String();
}

std::u16string originText(const QUrl& origin) {
  const QString text = origin.isLocalFile() ? QStringLiteral("A local page") : origin.toDisplayString();
  return (text.isEmpty() ? QStringLiteral("The page") : text + QStringLiteral(" says:")).toStdU16String();
}

// Applies the file: rule to every request of the control's profile.
class FileRequestRule : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (!fileRequestAllowed(info.requestUrl(), info.firstPartyUrl(), info.initiator(), mainFrame)) info.block(true);
  }
};

}  // namespace

bool fileRequestAllowed(const QUrl& request, const QUrl& pageShown, const QUrl& initiator, bool mainFrame) {
  if (!request.isLocalFile()) return true;
  if (isWebScheme(initiator) || (!mainFrame && isWebScheme(pageShown))) return false;
  if (mainFrame) return true;
  if (!pageShown.isLocalFile()) return false;
  const QString folder = QFileInfo(QFileInfo(pageShown.toLocalFile()).absolutePath()).canonicalFilePath();
  const QString target = QFileInfo(request.toLocalFile()).canonicalFilePath();
  if (folder.isEmpty() || target.isEmpty()) return false;
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return target.startsWith(prefix);
}

// The page: its script dialogs through the program's plain-text boxes (none in silent mode), no new
// windows, and every permission, full-screen, file-system and protocol request refused.
class QtWebBrowserControl::Page : public QWebEnginePage {
 public:
  Page(const bool& silent, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), silent_(silent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // A certificate that does not verify is never accepted.
    connect(this, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError& error) { const_cast<QWebEngineCertificateError&>(error).rejectCertificate(); });
  }

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptAlert(const QUrl& origin, const QString& message) override {
    if (silent_) return;
    showMessageBox(ownerWindow(), boxText(message).c_str(), u"Orvane: Web Page Message", mb::kInformationBox,
                   originText(origin).c_str(), nullptr);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
    if (silent_) return false;
    return showMessageBox(ownerWindow(), boxText(message).c_str(), u"Orvane: Web Page Question",
                          mb::kOkCancel | mb::kIconQuestion, originText(origin).c_str(),
                          nullptr) == mb::kIdOk;
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override {
    if (silent_) return false;
    MessageBoxRequest request;
    request.inputType = MessageBoxRequest::kInputEdit;
    request.inputText = new StrStoreW(value.toStdU16String().c_str());
    const int answer =
        showMessageBox(ownerWindow(), boxText(message).c_str(), u"Orvane: Web Page Question",
                       mb::kOkCancel | mb::kIconQuestion, originText(origin).c_str(), &request);
    if (answer != mb::kIdOk) return false;
    if (result && request.inputText) *result = QString::fromStdU16String(request.inputText->toU16String());
    return true;
  }

 private:
  QWidget* ownerWindow() const {
    auto* view = qobject_cast<QWidget*>(parent());
    return view ? view->window() : nullptr;
  }
  const bool& silent_;
};

// Keys of the focused page: the page takes every key before the window's shortcuts see it, except
// F1 to F12.
class QtWebBrowserControl::KeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    } else if (event->type() == QEvent::ShortcutOverride) {
      if (pageTakesKey(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

bool QtWebBrowserControl::pageTakesKey(int key) { return key < Qt::Key_F1 || key > Qt::Key_F12; }

QtWebBrowserControl::QtWebBrowserControl(QWidget* parent) {
  view_ = new QWebEngineView(parent);
  view_->setObjectName(QStringLiteral("WebBrowserView"));
  // The control goes with its view.
  setParent(view_);
  // An off-the-record profile of its own: nothing is written to disk or shared with other programs.
  profile_ = new QWebEngineProfile(static_cast<QObject*>(nullptr));
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setUrlRequestInterceptor(new FileRequestRule(profile_));
  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  // Downloads are refused; the one that runs is this control's own save of the page source.
  connect(profile_, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
    const QString target = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    if (!download->isSavePageDownload() || savePath_.isEmpty() || target != savePath_) {
      download->cancel();
      return;
    }
    saveDownload_ = download;
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
      if (!download->isFinished()) return;
      saveDone_ = true;
      saveOk_ = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    });
  });
  auto* page = new Page(silent_, profile_, view_);
  // The profile goes after the page (the view's children go in the order they came).
  profile_->setParent(view_);
  view_->setPage(page);
  view_->installEventFilter(new KeyFilter(this));
  connect(view_, &QWebEngineView::loadStarted, this, [this] {
    loading_ = true;
    ++loadsStarted_;
    emit commandStateChanged();
  });
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    loading_ = false;
    emit commandStateChanged();
    emit documentComplete(ok);
  });
  connect(view_, &QWebEngineView::urlChanged, this, [this] { emit commandStateChanged(); });
  connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& text) { emit titleChanged(text); });
  connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { emit statusTextChanged(url); });
  connect(page, &QWebEnginePage::windowCloseRequested, this, [this] { emit closeRequested(); });
}

QtWebBrowserControl::~QtWebBrowserControl() = default;

void QtWebBrowserControl::stop() {
  // A load stopped before it started reports no end: the control is idle once it is stopped.
  view_->stop();
  loading_ = false;
  emit commandStateChanged();
}

QWidget* QtWebBrowserControl::view() { return view_; }

void QtWebBrowserControl::navigate(const QString& address) {
  // A local path is shown through its file address (percent-encoded), anything else as typed.
  const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address);
  loading_ = true;
  view_->load(url);
}

void QtWebBrowserControl::refresh() { view_->reload(); }

void QtWebBrowserControl::goBack() {
  if (canGoBack()) view_->back();
}

void QtWebBrowserControl::goForward() {
  if (canGoForward()) view_->forward();
}

bool QtWebBrowserControl::canGoBack() const { return view_->history()->canGoBack(); }

bool QtWebBrowserControl::canGoForward() const { return view_->history()->canGoForward(); }

QUrl QtWebBrowserControl::location() const { return view_->url(); }

QString QtWebBrowserControl::title() const { return view_->title(); }

void QtWebBrowserControl::setSilent(bool silent) { silent_ = silent; }

bool QtWebBrowserControl::findText(const QString& text) {
  view_->page()->findText(text);
  return true;
}

bool QtWebBrowserControl::printPage(QWidget* owner) {
  if (loading_ || view_->url().isEmpty()) return false;
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), owner);
  if (dialog.exec() != QDialog::Accepted) return true;
  // The printer lives until the page has been printed.
  QObject* context = new QObject(this);
  connect(view_, &QWebEngineView::printFinished, context, [printer, context](bool) { context->deleteLater(); });
  view_->print(printer.get());
  return true;
}

bool QtWebBrowserControl::saveSource(const QString& path) {
  saveLeftPage_ = false;
  if (!savePath_.isEmpty() || path.isEmpty() || view_->url().isEmpty()) return false;
  QPointer<QtWebBrowserControl> self(this);
  savePath_ = QFileInfo(path).absoluteFilePath();
  saveDone_ = false;
  saveOk_ = false;
  const uint64_t loads = loadsStarted_;
  view_->page()->save(savePath_, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
  // No time limit: on a busy machine the browser engine may take long to write the page, and the
  // window goes on answering meanwhile. Only a new page, the control's end or the program's end
  // stop the wait.
  auto ending = [] {
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QCoreApplication::closingDown();
  };
  while (self && !saveDone_ && loadsStarted_ == loads && !ending()) waitForInputThenProcessEvents(50);
  if (!self) return false;
  const bool ok = saveDone_ && saveOk_;
  if (!saveDone_) {
    // The page was left or the program ends: the download still running is stopped.
    saveLeftPage_ = loadsStarted_ != loads;
    if (auto* download = qobject_cast<QWebEngineDownloadRequest*>(saveDownload_.data())) download->cancel();
  }
  savePath_.clear();
  saveDownload_ = nullptr;
  return ok;
}

QString QtWebBrowserControl::aboutText() const {
  return QStringLiteral("Qt WebEngine %1 (Chromium %2)")
      .arg(QString::fromLatin1(qWebEngineVersion()), QString::fromLatin1(qWebEngineChromiumVersion()));
}

QString webEngineStartProblem(unsigned euid, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                              const QString& helperProcess) {
  if (!helperProcess.isEmpty()) {
    const QFileInfo helper(helperProcess);
    if (!helper.isFile() || !helper.isExecutable())
      return QStringLiteral("The browser's helper program \"%1\" is missing or cannot be run.").arg(helperProcess);
  }
  const bool sandboxOff = (!disableSandbox.isEmpty() && disableSandbox != "0") ||
                          chromiumFlags.split(' ').contains(QByteArrayLiteral("--no-sandbox"));
  if (euid == 0 && !sandboxOff)
    return QStringLiteral(
        "Orvane is running as the root user, and the integrated browser's sandbox does not run for root. Run "
        "Orvane as an ordinary user to use the integrated browser; the documents and the rest of the program "
        "work as before.");
  return {};
}

QString webEngineStartProblem() {
  // Qt WebEngine runs its pages in this helper program; the environment may name another one.
  QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  if (helper.isEmpty())
    helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
  return webEngineStartProblem(static_cast<unsigned>(::geteuid()), qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                               qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), helper);
}

WebBrowserControl* createQtWebBrowser(QWidget* parent) {
  const QString problem = webEngineStartProblem();
  if (!problem.isEmpty()) throw WebBrowserUnavailable(problem.toStdString());
  return new QtWebBrowserControl(parent);
}
