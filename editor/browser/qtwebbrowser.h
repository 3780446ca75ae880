// The integrated browser's control on Qt WebEngine: a QWebEngineView behind WebBrowserControl,
// with silent mode (the page's script dialogs are not shown) and the busy and complete states the
// preview waits for.
#pragma once

#include "app/waits.h"

class QWebEngineView;
class QWidget;

class QtWebBrowserControl : public WebBrowserControl {
  Q_OBJECT
 public:
  // The view is made as a child of parent; the control lives and dies with it.
  explicit QtWebBrowserControl(QWidget* parent);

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

 private:
  class Page;
  QWebEngineView* view_ = nullptr;
  bool loading_ = false;
  bool silent_ = false;
};

// The factory the program installs (TQELQEForm::setWebBrowserFactory).
WebBrowserControl* createQtWebBrowser(QWidget* parent);
