// The update checks: the full check with its offer and the update's download, and the quick check
// once per run.
#pragma once

#include <cstdint>
#include <string>

#include "editor/windowframe.h"

class AsyncHttpClient;
class EditorSettings;
class QAction;
class QTimer;
class UpdateCheckState;
struct AutoUpdateRecord;

class UpdateCommands : public CommandFamily {
 public:
  explicit UpdateCommands(WindowFrame& frame);

  // Starts a full check unless one or a download runs; flags 0x8000: quiet (no status texts, no
  // question about an earlier download). The Help item and the About item add their own bits.
  void checkForUpdatesNow(QObject* sender, uint32_t flags);
  void onUpdateCheckDone(QObject* sender);
  void onUpdateCheckTimeout(QObject* sender);
  void offerUpdateDownload(UpdateCheckState* state, EditorSettings* settings);
  void startUpdateDownload(AutoUpdateRecord* record);
  void onUpdateDownloadProgress();
  // "Downloading software update (<kB received> / <kB announced> kB)." (no total while none is known).
  static std::u16string updateDownloadProgressText(int64_t received, int64_t length);
  void downloadUpdate(QObject* sender);
  void closeUpdateDownloadFile(AsyncHttpClient* client);
  // The window goes: a download client of the family's own is stopped and released.
  void releaseUpdateDownloadClient();
  void freeUpdateCheckClients();
  void freeUpdateCheckTimeoutTimer();

  // The quick update check: once per run from the tenth idle pass.
  void startQuickUpdateCheck();
  // Frees the quick check's client once it is idle (every hundredth idle pass).
  void releaseIdleQuickUpdateCheckClient();
  void onQuickUpdateCheckDone(QObject* sender);
  // Carries out the service's reply: the update marks, the day of the check, the notice, and the
  // quiet full check when a free update waits to be fetched.
  void parseUpdateReply(const std::u16string& text);
  // The quick check's address on the update service's host; empty without a service.
  static std::u16string quickUpdateCheckAddress();
  static void setQuickUpdateCheckTimeoutForTesting(int seconds);

  // The Help menu's Check for Updates item and its About item, which the window hands over: a
  // check they start marks its request as theirs.
  QAction* helpMenuItem = nullptr;
  QAction* aboutItem = nullptr;
  AsyncHttpClient* quickUpdateCheckClient = nullptr;
  bool updateCheckRunning = false;
  AsyncHttpClient* updateCheckClient =
      nullptr;  // the latest check's; freed by the next check or the time-out
  QTimer* updateCheckTimer = nullptr;
  int updateDownloadFd_ = -1;             // the download's open file while it arrives
  bool updateDownloadSignature_ = false;  // the running request fetches the signature
  // How long the update download may go without a byte before it fails (tests shorten it).
  int updateDownloadStallSeconds = 60;
};
