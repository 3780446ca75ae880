// The update checks. The full check the user (or a deferred command, or the quick check's reply)
// starts, its completion with the offer of a newer free update, its 20-second time-out, and the
// update's download into the user's update folder with its signature, its progress in the status
// bar and the question whether to install it. The quick check: one short request to the update
// service per run, whose reply marks a free update or an out-of-date version.
//
// The package arrives as "<name>.part" (created afresh, never through a link) and becomes "<name>"
// only after a 2xx response; then "<name>.sig" is fetched from the address + ".sig". Only a
// package with its signature is recorded; installing checks the signature before the desktop's
// installer sees the package. Nothing downloaded is ever run here.
#include "editor/updates/updatecommands.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/asynchttpclient.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/updatestate.h"
#include "app/waits.h"
#include "core/ansicodepage.h"
#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "core/registrykeychain.h"
#include "editor/mainenginecalls.h"
#include "editor/updatereply.h"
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

// ---- The quick check ----


constexpr uint32_t kQuickCheckSwitch = 0x80000;  // of Flags4
constexpr int kFullCheckAfterDays = 14;
// Only the head of the reply is read; a body past this is no reply of the service.
constexpr size_t kReplyBytesRead = 512;
constexpr int64_t kMaxReplyBytes = 64 * 1024;
constexpr int32_t kEngineQuickCheckMark = 16026;
constexpr int32_t kEngineFullCheckDay = 16027;
constexpr char16_t kQuickCheckAgent[] = u"Orvane Update Check";

int quickCheckTimeoutSeconds = 60;

// The edition word the request names: trimmed, in lower case.
std::u16string editionWord() {
  QString word = QString::fromUtf16(product::kEditionWord).trimmed().toLower();
  return word.toStdU16String();
}

}  // namespace

std::u16string UpdateCommands::updateDownloadProgressText(int64_t received, int64_t length) {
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

UpdateCommands::UpdateCommands(WindowFrame& frame) : CommandFamily(frame, "UpdateCommands") {}

void UpdateCommands::checkForUpdatesNow(QObject* sender, uint32_t flags) {
  UpdateCheckState* state = updateCheckState();
  if (!state) return;
  const bool quiet = flags & kQuietCheck;
  if (updateCheckRunning) {
    if (!quiet) frame_.setStatusBarText(u"Already checking for updates.", 0x38);
    return;
  }
  if (state->downloadRunning()) {
    if (!quiet) frame_.setStatusBarText(u"A software update is currently downloading.", 0x38);
    return;
  }
  removeAbandonedUpdateDownloads();
  if (!quiet) {
    if (state->autoUpdate && isUpdateReadyToInstall(state->autoUpdate) && ::installDownloadedUpdate(4)) return;
  }
  if (!isUpdateCheckConfigured()) {
    if (!quiet) frame_.setStatusBarText(u"Update checks are off: no update service address is set.", 0x38);
    return;
  }
  if (!quiet) frame_.setStatusBarText(u"Checking for updates...", 0x28);

  const char16_t* configuration = engineConfigurationText(qel::kStrConfigurationVersion);
  state->setConfigurationVersion(configuration ? configuration : u"");
  // Boxes of a check from the Batch Wizard's About item belong to that window.
  QWidget* owner = frame_.updateBoxOwner(sender);

  uint32_t requestFlags = flags;
  if (sender && sender == helpMenuItem) requestFlags |= UpdateCheckState::kFromHelpMenu;
  if (sender && sender == aboutItem) requestFlags |= UpdateCheckState::kFromAboutBox;
  state->flags = requestFlags;
  updateCheckRunning = true;

  state->startUpdateCheck(&updateCheckClient);
  if (!updateCheckClient) {
    updateCheckRunning = false;
    return;
  }
  AsyncHttpClient* client = updateCheckClient;
  connect(client, &AsyncHttpClient::finished, this, [this, client] { onUpdateCheckDone(client); });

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

void UpdateCommands::onUpdateCheckDone(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpClient*>(sender);
  if (!client) return;
  // A failure is reported by the time-out alone, which stays armed.
  if (!isSuccess(client->statusCode())) {
    updateCheckRunning = false;
    return;
  }
  const QPointer<QWidget> focus = QApplication::focusWidget();
  delete updateCheckTimer;
  updateCheckTimer = nullptr;
  frame_.setStatusBarText(u"Update check complete.", 8);
  UpdateCheckState* state = updateCheckState();
  EditorSettings* settings = appSettings();
  if (state) state->onReplyReceived(frame_.frameWidget(), QApplication::activeWindow(), client);
  frame_.refreshCaptionAndView();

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

void UpdateCommands::offerUpdateDownload(UpdateCheckState* state, EditorSettings* settings) {
  AutoUpdateRecord* record = state->autoUpdate;
  frame_.setStatusBarText(u"A free update is available. Download it now?", 8);
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Disable automatic updates");
  request.setFooterInfo(u"You can continue to use Orvane while the update is downloaded.", 0);
  const std::u16string description = record->description.toU16String();
  const int answer = showMessageBox(frame_.frameWidget(), description.c_str(), u"Update Available", 0x10024,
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

void UpdateCommands::onUpdateCheckTimeout(QObject* sender) {
  RuntimeState* engineState = appEngineState();
  if (!editorApplication || !engineState || engineState->shuttingDown.load() || isApplicationTerminating()) return;
  auto* timer = qobject_cast<QTimer*>(sender);
  if (!timer) return;
  timer->stop();
  // A late reply is never delivered.
  deleteHttpClient(updateCheckState(), &updateCheckClient);
  updateCheckRunning = false;
  frame_.showMessage(u"Make sure Orvane has Internet access (check your firewall).\n\nIt is also possible that the update "
              u"check server may be down.",
              u"Orvane: Update Check Failed", 1, u"A problem occurred performing the update check.", nullptr);
}

void UpdateCommands::freeUpdateCheckTimeoutTimer() {
  delete updateCheckTimer;
  updateCheckTimer = nullptr;
}

// ==== The update download ====

void UpdateCommands::startUpdateDownload(AutoUpdateRecord* record) {
  UpdateCheckState* state = updateCheckState();
  if (!state || !record) return;
  // The client of an earlier download is idle: it goes now.
  deleteHttpClient(state, &record->downloadClient);
  auto* client = new AsyncHttpClient(this);
  client->setObjectName(QStringLiteral("updateDownloadClient"));
  record->downloadClient = client;
  HttpClient& http = client->client();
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
  connect(client, &AsyncHttpClient::finished, this, [this, client] { downloadUpdate(client); });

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
  frame_.setStatusBarText(u"Downloading software update now.", 8);
  record->startTimer([this] { onUpdateDownloadProgress(); });
}

void UpdateCommands::onUpdateDownloadProgress() {
  UpdateCheckState* state = updateCheckState();
  AutoUpdateRecord* record = state ? state->autoUpdate : nullptr;
  if (!record || !record->downloadRunning()) return;
  const int64_t received = std::max<int64_t>(record->downloadClient->bytesReceived(), 0);
  const std::u16string text = updateDownloadProgressText(received, record->downloadClient->announcedLength());
  frame_.setStatusBarText(text.c_str(), 0);
}

void UpdateCommands::closeUpdateDownloadFile(AsyncHttpClient* client) {
  if (updateDownloadFd_ >= 0) ::close(updateDownloadFd_);
  updateDownloadFd_ = -1;
  if (client) client->client().sinkFd = -1;
}

void UpdateCommands::downloadUpdate(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpClient*>(sender);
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
      HttpClient& http = client->client();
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
    frame_.setStatusBarText(text.c_str(), 0x12);
    for (const char* suffix : {".part", "", ".sig"}) removeDownloadFile(file + suffix);
    record->clear();
    return;
  }

  // A package whose signature does not check against the key is never offered: it and its
  // signature go at once, and the status bar says so.
  if (isUpdatePublicKeyConfigured() && !isFileSignatureValid(record->downloadPath.c_str())) {
    for (const char* suffix : {".part", "", ".sig"}) removeDownloadFile(file + suffix);
    frame_.setStatusBarText(u"Software update rejected: its signature is not valid, and the download was deleted.", 0x12);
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
  frame_.setStatusBarText(u"Software update downloaded.", 8);
  record->flags = (record->flags & ~AutoUpdateRecord::kDownloadStarted) | AutoUpdateRecord::kDownloaded;
  delete record->progressTimer.data();
  record->progressTimer = nullptr;
  ::installDownloadedUpdate(1);
}

void UpdateCommands::releaseUpdateDownloadClient() {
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

void UpdateCommands::freeUpdateCheckClients() {
  deleteHttpClient(updateCheckState(), &updateCheckClient);
  deleteHttpClient(updateCheckState(), &quickUpdateCheckClient);
}

// ==== The quick update check ====
//
// One short request to the update service per run (the tenth idle pass), skipped while the last
// check is recent, and its reply, which marks a free update or an out-of-date version, shows the
// service's notice and may start the full check quietly. The same step asks the engine's day
// number whether a full check is due.


void UpdateCommands::setQuickUpdateCheckTimeoutForTesting(int seconds) { quickCheckTimeoutSeconds = seconds; }

std::u16string UpdateCommands::quickUpdateCheckAddress() {
  const std::u16string endpoint = updateCheckEndpoint();
  if (endpoint.empty()) return {};
  // The host (and port) of the update service: what stands between "https://" and the next "/".
  const std::u16string_view rest = std::u16string_view(endpoint).substr(std::u16string_view(u"https://").size());
  const std::u16string host(rest.substr(0, rest.find(u'/')));
  if (host.empty()) return {};
  return u"https://" + host + u"/php/quickupdatecheck.php?majorv=V180&minorv=180400&e=" + editionWord() +
         u"&r=0&f=0";
}

void UpdateCommands::startQuickUpdateCheck() {
  const int today = todayDayNumber();
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  bool send = settings && (settings->Flags4 & kQuickCheckSwitch);
  if (send) {
    const int interval = std::max(settings->QuickUpdateCheckDays, 0);
    if (std::abs(int64_t(today) - settings->QuickUpdateCheckLastDate_proV180) < interval) send = false;
  }
  if (send && state && state->hasStateFlags(RuntimeState::kQuietRun)) send = false;
  const std::u16string address = send ? quickUpdateCheckAddress() : std::u16string();
  // The check runs once per run: a client that exists is never replaced.
  if (!address.empty() && !quickUpdateCheckClient) {
    auto* client = new AsyncHttpClient(this);
    client->setObjectName(QStringLiteral("quickUpdateCheckClient"));
    quickUpdateCheckClient = client;
    HttpClient& http = client->client();
    http.sslContext = getSslContext();
    http.URL = address;
    if (editorApplication && state) {
      int handle = -1;
      try {
        handle = RuntimeState::editorJobHandleOrNew(state);
      } catch (const Exception&) {
        handle = -1;  // without the engine's configuration the request goes without a proxy
      }
      configureHttpProxy(&http, handle);
    }
    http.Agent = kQuickCheckAgent;
    http.RequestVer = u"1.1";
    http.maxResponseBytes = kMaxReplyBytes;
    // A request that hangs ends as any failure does: silently.
    http.timeoutSeconds = quickCheckTimeoutSeconds;
    http.stallSeconds = quickCheckTimeoutSeconds;
    connect(client, &AsyncHttpClient::finished, this, [this, client] { onQuickUpdateCheckDone(client); });
    try {
      if (editorApplication && (editorApplication->flags & EditorApplication::kDebugLogOn))
        writeDebugLog(editorApplication, u"goQuickUpdateCheck(): about to make HTTP request");
      client->getAsync();
    } catch (const std::exception&) {
      // Dropped: the next run checks again.
    }
  }
  // The engine's day decides whether the full check is due, whether or not a request went out.
  if (QEL.QELSetInteger3) QEL.QELSetInteger3(kEngineQuickCheckMark, 1);
  const int32_t day = QEL.QELGetInteger3EZ ? QEL.QELGetInteger3EZ(kEngineFullCheckDay) : -1;
  if ((day > today || int64_t(today) - day >= kFullCheckAfterDays) && state)
    state->setStateFlags(RuntimeState::kUpdateCheckWanted);
}

void UpdateCommands::onQuickUpdateCheckDone(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpClient*>(sender);
  if (!client) return;
  const int status = client->statusCode();
  if (status < 200 || status > 299) return;
  const QByteArray body = client->takeBody();
  const std::string_view bytes(body.constData(), std::min<size_t>(size_t(body.size()), kReplyBytesRead));
  parseUpdateReply(ansiToUtf16(bytes));
}

void UpdateCommands::parseUpdateReply(const std::u16string& text) {
  if (text.empty()) return;
  EditorSettings* settings = appSettings();
  const UpdateReply reply = readUpdateReply(text);
  if (reply.hasSeparator && settings) {
    if (reply.freeUpdate)
      settings->Flags5 |= kFreeUpdateAvailable | kOutOfDate;
    else
      settings->Flags5 &= ~kFreeUpdateAvailable;
    if (reply.outOfDate)
      settings->Flags5 |= kOutOfDate;
    else if (reply.upToDate)
      settings->Flags5 &= ~kOutOfDate;
    settings->QuickUpdateCheckLastDate_proV180 = todayDayNumber();
    // Navy, tags removed, remembered as the last notice; a beep and a box when the head asks.
    int flags = 0x68;
    if (reply.beep) flags |= 0x10;
    if (reply.messageBox) flags |= 0x80;
    frame_.setStatusBarText(reply.message.c_str(), flags);
  }
  // A free update with automatic updates on: the full check fetches it, unless it waits already.
  if (settings && settings->isAutoUpdateEnabled() && (settings->Flags5 & kFreeUpdateAvailable)) {
    UpdateCheckState* updates = updateCheckState();
    AutoUpdateRecord* record = updates ? updates->autoUpdate : nullptr;
    if (!record || !isUpdateReadyToInstall(record)) checkForUpdatesNow(nullptr, UpdateCheckState::kQuietStarter);
  }
}

void UpdateCommands::releaseIdleQuickUpdateCheckClient() {
  if (quickUpdateCheckClient && !quickUpdateCheckClient->running())
    deleteHttpClient(updateCheckState(), &quickUpdateCheckClient);
}
