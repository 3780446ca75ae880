// The integrated browser's control on Qt WebEngine: a QWebEngineView behind WebBrowserControl,
// with silent mode (the page's script dialogs are not shown), the busy and complete states the
// preview waits for, find, print, the page source as served, and the browser's own off-the-record
// profile with its request rules (what a page may load, open and ask for).
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "app/waits.h"

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// Whether a page may load a file: address. Main-frame navigations of file: pages are the user's
// (typed, previewed, followed); everything else a page loads from file: must lie inside the folder
// of the file: page shown (canonical paths, so neither ".." nor a link leads out), and an http(s)
// page loads nothing from file:. Addresses of other schemes are not this rule's concern.
bool fileRequestAllowed(const QUrl& request, const QUrl& pageShown, const QUrl& initiator, bool mainFrame);

class QtWebBrowserControl : public WebBrowserControl {
  Q_OBJECT
 public:
  // The view is made as a child of parent; the control lives and dies with it.
  explicit QtWebBrowserControl(QWidget* parent);
  ~QtWebBrowserControl() override;

  bool isBusy() const override { return loading_; }
  void stop() override;
  bool isPageComplete() const override { return !loading_; }
  QWidget* view() override;
  void navigate(const QString& address) override;
  void refresh() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  QUrl location() const override;
  QString title() const override;
  void setSilent(bool silent) override;
  bool silent() const override { return silent_; }
  bool findText(const QString& text) override;
  bool printPage(QWidget* owner) override;
  bool saveSource(const QString& path) override;
  bool sourceSaveLeftPage() const override { return saveLeftPage_; }
  QString aboutText() const override;

  // Whether the focused page takes a key before the main window's shortcuts: every key but F1 to
  // F12, which stay the window's commands.
  static bool pageTakesKey(int key);

 private:
  class Page;
  class KeyFilter;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* view_ = nullptr;
  bool loading_ = false;
  bool silent_ = false;
  // Counts the loads started, so that a save can tell that the page it writes was left.
  uint64_t loadsStarted_ = 0;
  // The page-source save under way: its file and how it ended.
  QString savePath_;
  bool saveDone_ = false;
  bool saveOk_ = false;
  bool saveLeftPage_ = false;
  QPointer<QObject> saveDownload_;
};

// Why Qt WebEngine cannot start in this process, found before anything of it is made (empty: it
// can). Chromium ends the whole process when its sandbox refuses to start, which it does for the
// root user, so running as root is refused unless the sandbox was switched off on purpose
// (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS); a missing helper
// process is refused too. euid and the environment are passed in so that tests can ask.
QString webEngineStartProblem(unsigned euid, const QByteArray& disableSandbox, const QByteArray& chromiumFlags,
                              const QString& helperProcess);
// The same for this process as it runs.
QString webEngineStartProblem();

// The factory the program installs (BrowserPreview::setWebBrowserFactory). Raises WebBrowserUnavailable
// (with webEngineStartProblem's reason) instead of making a browser that would end the program.
WebBrowserControl* createQtWebBrowser(QWidget* parent);
