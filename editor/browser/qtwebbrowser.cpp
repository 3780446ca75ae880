// The integrated browser's control on Qt WebEngine.
#include "editor/browser/qtwebbrowser.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The page: in silent mode its script dialogs answer at once (an alert is dropped, a question and a
// prompt answer "no") instead of being shown.
class QtWebBrowserControl::Page : public QWebEnginePage {
 public:
  Page(const bool& silent, QObject* parent) : QWebEnginePage(parent), silent_(silent) {}

 protected:
  void javaScriptAlert(const QUrl& origin, const QString& message) override {
    if (!silent_) QWebEnginePage::javaScriptAlert(origin, message);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
    return silent_ ? false : QWebEnginePage::javaScriptConfirm(origin, message);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override {
    return silent_ ? false : QWebEnginePage::javaScriptPrompt(origin, message, value, result);
  }

 private:
  const bool& silent_;
};

QtWebBrowserControl::QtWebBrowserControl(QWidget* parent) {
  view_ = new QWebEngineView(parent);
  view_->setObjectName(QStringLiteral("WebBrowserView"));
  // The control goes with its view.
  setParent(view_);
  view_->setPage(new Page(silent_, view_));
  connect(view_, &QWebEngineView::loadStarted, this, [this] {
    loading_ = true;
    emit commandStateChanged();
  });
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    loading_ = false;
    emit commandStateChanged();
    emit documentComplete(ok);
  });
  connect(view_, &QWebEngineView::urlChanged, this, [this] { emit commandStateChanged(); });
  connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& text) { emit titleChanged(text); });
  connect(view_->page(), &QWebEnginePage::linkHovered, this, [this](const QString& url) { emit statusTextChanged(url); });
}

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

WebBrowserControl* createQtWebBrowser(QWidget* parent) { return new QtWebBrowserControl(parent); }
