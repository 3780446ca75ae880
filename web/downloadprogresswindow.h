// DownloadProgressWindow: the modeless window that shows one editor download of a web address while it
// runs: what is fetched, a read-only log of the HTTP exchange, a busy indicator, Cancel and Close,
// and check boxes to close it when done and keep it on top. Closing frees it; it clears its
// request's pointer to it then, so the download's handlers never reach a freed window. Closing
// it while the download runs aborts the download.
#pragma once

#include <QDialog>
#include <string_view>

#include "document/webrequest.h"

class EditDocument;
class EditView;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class DownloadProgressWindow : public QDialog, public DownloadLog {
  Q_OBJECT

 public:
  explicit DownloadProgressWindow(QWidget* owner);
  ~DownloadProgressWindow() override;

  void addLine(std::u16string_view text) override;
  void addLine(const StrStoreW& text) { addLine(text.view()); }
  void markDone() override;
  void finish() override;
  void forgetRequest() override { request = nullptr; }

  // Ties the window to its request (the download does this right after making it).
  void setRequest(WebRequest* request);
  WebRequest* request = nullptr;
  bool done = false;
  bool keepOnTop = false;

  QLabel* MainLabel = nullptr;
  EditDocument* ProgressEditDocument = nullptr;
  EditView* ProgressEdit = nullptr;
  QWidget* BottomPanel = nullptr;
  QCheckBox* AutoCloseCheckBox = nullptr;
  QCheckBox* KeepOnTopCheckBox = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QProgressBar* activityIndicator = nullptr;

  void onShown();
  void onActivated();
  void AutoCloseCheckBoxClick();
  void KeepOnTopCheckBoxClick();
  void onResized();
  void CancelBtnClick();
  void CloseBtnClick();
  // The window is closing (Close, the system menu or finish): aborts a running download.
  void onClosing();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool waitingCaller() const;
  void savePlacement();
  void enableMainWindows();
};

// Enables or disables the main windows around a download that its caller waits for (through the
// host the editor installs, webdownload.h).
void enableMainWindowsForDownload(bool enabled);
