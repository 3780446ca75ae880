// The full update check the user (or a deferred command, or the quick check's reply) starts, its
// completion with the offer of a newer free update, its 20-second time-out, and the update's
// download into the user's update folder with its signature, its progress in the status bar and
// the question whether to install it.
//
// The package arrives as "<name>.part" (created afresh, never through a link) and becomes "<name>"
// only after a 2xx response; then "<name>.sig" is fetched from the address + ".sig". Only a
// package with its signature is recorded; installing checks the signature before the desktop's
// installer sees the package. Nothing downloaded is ever run here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/asynchttpcli.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/updatestate.h"
#include "app/waits.h"
#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "core/registrykeychain.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

// The caller flags of a check.
constexpr uint32_t kQuietCheck = UpdateCheckState::kQuietStarter;
// Bits of Flags5.
constexpr uint32_t kFreeUpdateAvailable = 0x2;
constexpr uint32_t kOutOfDate = 0x10;
// Versions: the oldest one offered at all, and the first one newer than this program (18.0400).
constexpr int32_t kOldestOfferedVersion = 169901;
constexpr int32_t kFirstNewerVersion = 180401;
constexpr int kUpdateCheckTimeoutMs = 20000;
// A package is large, but not without bound.
constexpr int64_t kMaxPackageBytes = int64_t(1) << 30;
constexpr int64_t kSignatureBytes = 64;
constexpr char16_t kDownloadAgent[] = u"Orvane Auto Updater";

std::string bytesOf(std::u16string_view text) {
  auto bytes = orvane::platform::utf16ToUtf8(text);
  return bytes ? *bytes : std::string();
}

// Whether path lies directly in the update folder (the only place the download writes or deletes).
bool inUpdateFolder(const std::string& path) {
  StrStoreW folder(0, size_t(0));
  if (!getUpdateFolder(folder)) return false;
  const std::string prefix = bytesOf(folder.view()) + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.find('/', prefix.size()) == std::string::npos;
}

// Deletes a file of the download (a regular file or a link itself, never a folder).
void removeDownloadFile(const std::string& path) {
  struct stat st {};
  if (inUpdateFolder(path) && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
}

// A new, empty file for the download: a stale one removed first, created exclusively and never
// through a link. -1 when it cannot be made.
int createDownloadFile(const std::string& path) {
  if (!inUpdateFolder(path)) return -1;
  removeDownloadFile(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Held while the download writes: the clean-up of abandoned downloads leaves a locked file alone.
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

}  // namespace

std::u16string MainWindow::updateDownloadProgressText(int64_t received, int64_t length) {
  char number[64];
  // The received amount goes through single precision, as the status bar always showed it.
  std::snprintf(number, sizeof number, "%.2f", double(float(double(received) / 1000.0)));
  std::string text = std::string("Downloading software update (") + number;
  if (length > 0) {
    std::snprintf(number, sizeof number, "%.2f", double(length) / 1000.0);
    text += std::string(" / ") + number;
  }
  text += " kB).";
  return std::u16string(text.begin(), text.end());
}

// ==== The full update check ====

void MainWindow::checkForUpdatesNow(int flags) { checkForUpdatesNow(nullptr, uint32_t(flags)); }

void MainWindow::checkForUpdatesNow(QObject* sender, uint32_t flags) {
  UpdateCheckState* state = updateCheckState();
  if (!state) return;
  const bool quiet = flags & kQuietCheck;
  if (updateCheckRunning) {
    if (!quiet) setStatusBarText(u"Already checking for updates.", 0x38);
    return;
  }
  if (state->downloadRunning()) {
    if (!quiet) setStatusBarText(u"A software update is currently downloading.", 0x38);
    return;
  }
  removeAbandonedUpdateDownloads();
  if (!quiet) {
    if (state->autoUpdate && isUpdateReadyToInstall(state->autoUpdate) && ::installDownloadedUpdate(4)) return;
  }
  if (!isUpdateCheckConfigured()) {
    if (!quiet) setStatusBarText(u"Update checks are off: no update service address is set.", 0x38);
    return;
  }
  if (!quiet) setStatusBarText(u"Checking for updates...", 0x28);

  const char16_t* configuration = engineConfigurationText(qel::kStrConfigurationVersion);
  state->setConfigurationVersion(configuration ? configuration : u"");
  // Boxes of a check from the Batch Wizard's About item belong to that window.
  QWidget* owner = this;
  if (sender && sender == batchWizardHelpAbout() && batchWizardExists() && windowWidget()) owner = windowWidget();

  uint32_t requestFlags = flags;
  if (sender && sender == findChild<QAction*>(QStringLiteral("HelpCheckVersion")))
    requestFlags |= UpdateCheckState::kFromHelpMenu;
  if (sender && sender == findChild<QAction*>(QStringLiteral("HelpAboutQEL")))
    requestFlags |= UpdateCheckState::kFromAboutBox;
  state->flags = requestFlags;
  updateCheckRunning = true;

  state->startUpdateCheck(&updateCheckClient);
  if (!updateCheckClient) {
    updateCheckRunning = false;
    return;
  }
  AsyncHttpCli* client = updateCheckClient;
  connect(client, &AsyncHttpCli::finished, this, [this, client] { onUpdateCheckDone(client); });

  delete updateCheckTimer;
  updateCheckTimer = new QTimer(this);
  updateCheckTimer->setObjectName(QStringLiteral("updateCheckTimer"));
  updateCheckTimer->setInterval(kUpdateCheckTimeoutMs);
  QTimer* timer = updateCheckTimer;
  connect(timer, &QTimer::timeout, this, [this, timer] { onUpdateCheckTimeout(timer); });
  timer->start();

  if (!state->sendRequest(owner, client)) {
    delete updateCheckTimer;
    updateCheckTimer = nullptr;
    deleteHttpClient(state, &updateCheckClient);
    updateCheckRunning = false;
  }
}

void MainWindow::onUpdateCheckDone(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpCli*>(sender);
  if (!client) return;
  // A failure is reported by the time-out alone, which stays armed.
  if (!isSuccess(client->statusCode())) {
    updateCheckRunning = false;
    return;
  }
  const QPointer<QWidget> focus = QApplication::focusWidget();
  delete updateCheckTimer;
  updateCheckTimer = nullptr;
  setStatusBarText(u"Update check complete.", 8);
  UpdateCheckState* state = updateCheckState();
  EditorSettings* settings = appSettings();
  if (state) state->onReplyReceived(this, QApplication::activeWindow(), client);
  updateWindowCaption(0);

  if (state && settings && settings->isAutoUpdateEnabled()) {
    AutoUpdateRecord* record = state->autoUpdate;
    if (!record) {
      settings->Flags5 &= ~kFreeUpdateAvailable;
    } else if (record->version < kOldestOfferedVersion || record->downloadRunning() ||
               isUpdateReadyToInstall(record) || record->url.length == 0) {
      // Nothing to offer now; the record stays.
    } else if (record->version < kFirstNewerVersion) {
      delete record;
      state->autoUpdate = nullptr;
      settings->Flags5 &= ~kFreeUpdateAvailable;
    } else {
      offerUpdateDownload(state, settings);
    }
  }
  if (focus) focus->setFocus();
  updateCheckRunning = false;
}

void MainWindow::offerUpdateDownload(UpdateCheckState* state, EditorSettings* settings) {
  AutoUpdateRecord* record = state->autoUpdate;
  setStatusBarText(u"A free update is available. Download it now?", 8);
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Disable automatic updates");
  request.setFooterInfo(u"You can continue to use Orvane while the update is downloaded.", 0);
  const std::u16string description = record->description.toU16String();
  const int answer = QZTaskDialogMBW(this, description.c_str(), u"Update Available", 0x10024,
                                     u"A free update is available. Download it now?", &request);
  const bool ticked = request.verifyState & 1u;
  destroyMessageBoxRequest(&request);
  if (ticked) settings->Flags5 &= ~EditorSettings::kAutoUpdate;
  // The record may have gone while the box was open (the exit abandons a download).
  record = state->autoUpdate;
  if (!record) return;
  if (answer == mb::kIdYes && record->setDownloadPathInTemp()) {
    settings->Flags5 |= kFreeUpdateAvailable | kOutOfDate;
    startUpdateDownload(record);
  } else {
    delete record;
    state->autoUpdate = nullptr;
  }
}

void MainWindow::onUpdateCheckTimeout(QObject* sender) {
  RuntimeState* engineState = appEngineState();
  if (!editorApplication || !engineState || engineState->shuttingDown.load() || isApplicationTerminating()) return;
  auto* timer = qobject_cast<QTimer*>(sender);
  if (!timer) return;
  timer->stop();
  // A late reply is never delivered.
  deleteHttpClient(updateCheckState(), &updateCheckClient);
  updateCheckRunning = false;
  showMessage(u"Make sure Orvane has Internet access (check your firewall).\n\nIt is also possible that the update "
              u"check server may be down.",
              u"Orvane: Update Check Failed", 1, u"A problem occurred performing the update check.", nullptr);
}

void MainWindow::freeUpdateCheckTimeoutTimer() {
  delete updateCheckTimer;
  updateCheckTimer = nullptr;
}

// ==== The update download ====

void MainWindow::startUpdateDownload(AutoUpdateRecord* record) {
  UpdateCheckState* state = updateCheckState();
  if (!state || !record) return;
  // The client of an earlier download is idle: it goes now.
  deleteHttpClient(state, &record->downloadClient);
  auto* client = new AsyncHttpCli(this);
  client->setObjectName(QStringLiteral("updateDownloadClient"));
  record->downloadClient = client;
  THttpCli& http = client->client();
  http.sslContext = getSslContext();
  http.Agent = kDownloadAgent;
  http.URL = record->url.toU16String();
  if (editorApplication && appEngineState()) {
    int handle = -1;
    try {
      handle = RuntimeState::editorJobHandleOrNew(appEngineState());
    } catch (const Exception&) {
      handle = -1;  // without the engine's configuration the download goes without a proxy
    }
    configureHttpProxy(&http, handle);
  }
  http.maxResponseBytes = kMaxPackageBytes;
  // A package may take long on a slow line: only a transfer that stopped moving fails.
  http.overallTimeout = false;
  http.stallSeconds = updateDownloadStallSeconds;
  connect(client, &AsyncHttpCli::finished, this, [this, client] { downloadUpdate(client); });

  const std::string part = bytesOf(record->downloadPath.view()) + ".part";
  const int fd = createDownloadFile(part);
  bool started = fd >= 0;
  if (started) {
    http.sinkFd = fd;
    updateDownloadFd_ = fd;
    updateDownloadSignature_ = false;
    try {
      started = client->getAsync();
    } catch (const std::exception&) {
      started = false;
    }
  }
  if (!started) {
    // The file cannot be made or the request cannot start: the offer is dropped without a word.
    if (fd >= 0) {
      ::close(fd);
      http.sinkFd = -1;
      updateDownloadFd_ = -1;
      removeDownloadFile(part);
    }
    deleteHttpClient(state, &record->downloadClient);
    if (state->autoUpdate == record) state->autoUpdate = nullptr;
    delete record;
    return;
  }
  setStatusBarText(u"Downloading software update now.", 8);
  record->startTimer([this] { onUpdateDownloadProgress(); });
}

void MainWindow::onUpdateDownloadProgress() {
  UpdateCheckState* state = updateCheckState();
  AutoUpdateRecord* record = state ? state->autoUpdate : nullptr;
  if (!record || !record->downloadRunning()) return;
  const int64_t received = std::max<int64_t>(record->downloadClient->bytesReceived(), 0);
  const std::u16string text = updateDownloadProgressText(received, record->downloadClient->announcedLength());
  setStatusBarText(text.c_str(), 0);
}

void MainWindow::closeUpdateDownloadFile(AsyncHttpCli* client) {
  if (updateDownloadFd_ >= 0) ::close(updateDownloadFd_);
  updateDownloadFd_ = -1;
  if (client) client->client().sinkFd = -1;
}

void MainWindow::downloadUpdate(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpCli*>(sender);
  if (!client) return;
  const bool signatureStage = updateDownloadSignature_;
  updateDownloadSignature_ = false;
  closeUpdateDownloadFile(client);
  UpdateCheckState* state = updateCheckState();
  AutoUpdateRecord* record = state ? state->autoUpdate : nullptr;
  if (!record || record->downloadClient != client) return;
  const std::string file = bytesOf(record->downloadPath.view());
  const int status = client->statusCode();
  bool ok = isSuccess(status);

  if (ok && !signatureStage) {
    // The package is complete: it takes its name, and its signature is fetched next.
    ok = inUpdateFolder(file) && ::rename((file + ".part").c_str(), file.c_str()) == 0;
    if (ok) {
      THttpCli& http = client->client();
      http.URL = record->url.toU16String() + u".sig";
      http.maxResponseBytes = kSignatureBytes;
      updateDownloadSignature_ = true;
      try {
        ok = client->getAsync();
      } catch (const std::exception&) {
        ok = false;
      }
      if (ok) return;
      updateDownloadSignature_ = false;
    }
  } else if (ok) {
    const QByteArray signature = client->takeBody();
    ok = signature.size() == kSignatureBytes;
    if (ok) {
      const std::string sigPath = file + ".sig";
      const int fd = createDownloadFile(sigPath);
      ok = fd >= 0 && ::write(fd, signature.constData(), size_t(signature.size())) == signature.size();
      if (fd >= 0) ok = ::close(fd) == 0 && ok;
    }
  }

  if (!ok) {
    // Without a response the client's own reason says what went wrong (a stall, a refused
    // connection), since there is no status code to name.
    std::u16string text =
        u"Update download failed (HTTP status code " + QString::number(status).toStdU16String() + u").";
    if (status == 0 && !client->lastError().isEmpty())
      text = u"Update download failed (" + client->lastError().toStdU16String() + u").";
    setStatusBarText(text.c_str(), 0x12);
    for (const char* suffix : {".part", "", ".sig"}) removeDownloadFile(file + suffix);
    record->clear();
    return;
  }

  // A package whose signature does not check against the key is never offered: it and its
  // signature go at once, and the status bar says so.
  if (isUpdatePublicKeyConfigured() && !isFileSignatureValid(record->downloadPath.c_str())) {
    for (const char* suffix : {".part", "", ".sig"}) removeDownloadFile(file + suffix);
    setStatusBarText(u"Software update rejected: its signature is not valid, and the download was deleted.", 0x12);
    record->clear();
    return;
  }

  // The package and its signature are here: recorded for this run and the next start-up.
  if (editorApplication && editorApplication->registry) {
    RegistryKeyChain& chain = *editorApplication->registry;
    chain.reset(false);
    chain.registry->setRootKey(HKEY_CURRENT_USER);
    if (chain.openKey(kSettingsRootKey, true)) {
      chain.writeStringW(u"AutoUpdateFilename", record->downloadPath.c_str(), 0);
      chain.writeInteger(u"AutoUpdateVersion", record->version);
    }
    chain.closeKey();
  }
  setStatusBarText(u"Software update downloaded.", 8);
  record->flags = (record->flags & ~AutoUpdateRecord::kDownloadStarted) | AutoUpdateRecord::kDownloaded;
  delete record->progressTimer.data();
  record->progressTimer = nullptr;
  ::installDownloadedUpdate(1);
}

void MainWindow::releaseUpdateDownloadClient() {
  UpdateCheckState* state = updateCheckState();
  AutoUpdateRecord* record = state ? state->autoUpdate : nullptr;
  if (record && record->downloadClient && record->downloadClient->parent() == this) {
    // A running request may still write to its file: that descriptor stays open until the end,
    // but the unfinished package goes now, so no ".part" file outlives the program.
    const bool running = record->downloadClient->running();
    if (!running) closeUpdateDownloadFile(record->downloadClient);
    deleteHttpClient(state, &record->downloadClient);
    if (running) {
      const std::string file = bytesOf(record->downloadPath.view());
      for (const char* suffix : {".part", ".sig"}) removeDownloadFile(file + suffix);
    }
  }
}

void MainWindow::freeUpdateCheckClients() {
  deleteHttpClient(updateCheckState(), &updateCheckClient);
  deleteHttpClient(updateCheckState(), &quickUpdateCheckClient);
}
