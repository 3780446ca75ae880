// The quick update check: one short request to the update service per run (the tenth idle pass),
// skipped while the last check is recent, and its reply, which marks a free update or an
// out-of-date version, shows the service's notice and may start the full check quietly. The same
// step asks the engine's day number whether a full check is due.
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/asynchttpcli.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/updatestate.h"
#include "core/ansicodepage.h"
#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "editor/mainwindow.h"
#include "editor/updatereply.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr uint32_t kQuickCheckSwitch = 0x80000;  // of Flags4
constexpr uint32_t kFreeUpdateAvailable = 0x2;   // of Flags5
constexpr uint32_t kOutOfDate = 0x10;            // of Flags5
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

void MainWindow::setQuickUpdateCheckTimeoutForTesting(int seconds) { quickCheckTimeoutSeconds = seconds; }

std::u16string MainWindow::quickUpdateCheckAddress() {
  const std::u16string endpoint = updateCheckEndpoint();
  if (endpoint.empty()) return {};
  // The host (and port) of the update service: what stands between "https://" and the next "/".
  const std::u16string_view rest = std::u16string_view(endpoint).substr(std::u16string_view(u"https://").size());
  const std::u16string host(rest.substr(0, rest.find(u'/')));
  if (host.empty()) return {};
  return u"https://" + host + u"/php/quickupdatecheck.php?majorv=V180&minorv=180400&e=" + editionWord() +
         u"&r=0&f=0";
}

void MainWindow::goQuickUpdateCheck(int) {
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
    auto* client = new AsyncHttpCli(this);
    client->setObjectName(QStringLiteral("quickUpdateCheckClient"));
    quickUpdateCheckClient = client;
    THttpCli& http = client->client();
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
    connect(client, &AsyncHttpCli::finished, this, [this, client] { onQuickUpdateCheckDone(client); });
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

void MainWindow::onQuickUpdateCheckDone(QObject* sender) {
  auto* client = qobject_cast<AsyncHttpCli*>(sender);
  if (!client) return;
  const int status = client->statusCode();
  if (status < 200 || status > 299) return;
  const QByteArray body = client->takeBody();
  const std::string_view bytes(body.constData(), std::min<size_t>(size_t(body.size()), kReplyBytesRead));
  parseUpdateReply(ansiToUtf16(bytes));
}

void MainWindow::parseUpdateReply(const std::u16string& text) {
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
    setStatusBarText(reply.message.c_str(), flags);
  }
  // A free update with automatic updates on: the full check fetches it, unless it waits already.
  if (settings && settings->isAutoUpdateEnabled() && (settings->Flags5 & kFreeUpdateAvailable)) {
    UpdateCheckState* updates = updateCheckState();
    AutoUpdateRecord* record = updates ? updates->autoUpdate : nullptr;
    if (!record || !isUpdateReadyToInstall(record)) checkForUpdatesNow(nullptr, UpdateCheckState::kQuietStarter);
  }
}

void MainWindow::releaseIdleQuickUpdateCheckClient() {
  if (quickUpdateCheckClient && !quickUpdateCheckClient->running())
    deleteHttpClient(updateCheckState(), &quickUpdateCheckClient);
}
