// The full update check: the request to the update service and the reply's lines carried out in
// order (messages, an address to open, out-of-date marks, the offered update's data).
#include <QUrl>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/asynchttpclient.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/updatestate.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/httpdefaults.h"
#include "core/urlrecordw.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

constexpr char16_t kProgramVersionText[] = u"18.0400";
constexpr char16_t kUpdateCheckAgent[] = u"Orvane Update Check";
// The reply is a few lines of text; anything larger is no reply of the service.
constexpr int64_t kMaxReplyBytes = int64_t(1) << 20;
// The display flags a reply may set: links, marquee, command links, a Cancel button and the once-only
// marks. Removing the OK button, or the program's own Save and Reload button sets, would leave a
// server's box without a button that closes it, or with buttons that mean nothing there.
constexpr uint32_t kReplyDisplayFlags = MessageBoxRequest::kLinks | MessageBoxRequest::kMarquee |
                                        MessageBoxRequest::kCommandLinks | MessageBoxRequest::kAddCancel |
                                        MessageBoxRequest::kInstructionOnce | MessageBoxRequest::kFooterOnce |
                                        MessageBoxRequest::kExpandedOnce;
// A message of this many characters or more goes into the box's content, not its instruction.
constexpr size_t kLongMessage = 81;

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
  return true;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A backslash followed by "n" becomes a line break.
std::u16string withEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      out.push_back(u'\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

// Leading white space and a sign allowed, reading stops at the first non-digit, 0 without digits;
// values beyond the 32-bit range clamp to its ends.
int32_t decimalValue(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<int32_t>(value);
}

std::u16string trimmed(std::u16string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && isBlank(text[a])) ++a;
  while (b > a && isBlank(text[b - 1])) --b;
  return std::u16string(text.substr(a, b - a));
}

// Only web addresses are opened for the service: an http or https address with a host.
bool isWebAddress(const std::u16string& text) {
  const QUrl address(QString::fromStdU16String(text), QUrl::StrictMode);
  const QString scheme = address.scheme();
  return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !address.host().isEmpty();
}

// The maker's web site in its https and http forms, without the trailing "/".
bool mentionsMakerSite(std::u16string_view line) {
  std::u16string https(product::kHomePage);
  while (!https.empty() && https.back() == u'/') https.pop_back();
  const std::u16string http = u"http://" + https.substr(https.find(u"://") + 3);
  return line.find(https) != std::u16string_view::npos || line.find(http) != std::u16string_view::npos;
}

std::u16string decimalInt(int v) {
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string decimal(uint32_t v) {
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

// A fresh request for the reply's boxes, with the owner window as its parent window.
void resetRequest(MessageBoxRequest& request, QWidget* ownerWindow) {
  destroyMessageBoxRequest(&request);
  request.instruction.setString(u"");
  request.flags = 0;
  request.defaultButton = -1;
  request.footerIcon = MessageBoxRequest::kFooterNone;
  request.ownerWindow = ownerWindow;
  request.useOwnerWindow = ownerWindow ? 1 : 0;
}

}  // namespace

void UpdateCheckState::startUpdateCheck(AsyncHttpClient** slot) {
  if (!slot) return;
  deleteHttpClient(this, slot);
  const std::u16string endpoint = updateCheckEndpoint();
  if (endpoint.empty()) return;  // no update service configured: no checks

  auto* client = new AsyncHttpClient;
  *slot = client;
  HttpClient& http = client->client();
  http.sslContext = getSslContext();
  http.maxResponseBytes = kMaxReplyBytes;

  flags |= kAlwaysSent;
  EditorSettings* settings = appSettings();
  if (settings && settings->isAutoUpdateEnabled() && (!autoUpdate || !isUpdateReadyToInstall(autoUpdate)))
    flags |= kAutoUpdateData;

  StrStoreW version(0, size_t(0)), configuration(0, size_t(0));
  version.urlEncodeUtf8(kProgramVersionText, 0);
  configuration.urlEncodeUtf8(configVersion.c_str(), 0);
  http.URL = endpoint + u"?version=" + version.toU16String() + u"&configversion=" + configuration.toU16String() +
             u"&flags=" + decimal(flags) + u"&force=" + ((flags & kForce) ? u"1" : u"0");

  EditorApplication* application = editorApplication;
  if (application && application->engineState) {
    int handle = -1;
    try {
      handle = RuntimeState::editorJobHandleOrNew(application->engineState);
    } catch (const Exception&) {
      handle = -1;  // without the engine's configuration the request goes without a proxy
    }
    configureHttpProxy(&http, handle);
  }
  http.Agent = kUpdateCheckAgent;
}

bool UpdateCheckState::sendRequest(QWidget* ownerWindow, AsyncHttpClient* client) {
  if (!client) throw Exception(u"Error 2009022600");
  try {
    client->getAsync();
    return true;
  } catch (const std::exception&) {
    const std::u16string content = u"Failed: " + decimalInt(client->statusCode()) + u" " +
                                   client->reasonPhrase().toStdU16String() +
                                   u"\n\nplease try again later and/or check your network connection and proxy "
                                   u"settings.";
    MessageBoxRequest request;
    request.ownerWindow = ownerWindow;
    request.useOwnerWindow = ownerWindow ? 1 : 0;
    showMessageBox(nullptr, content.c_str(), u"Orvane: Update Check Failed", mb::kErrorBox,
                   u"A problem occurred performing the update check.", &request);
    return false;
  }
}

void UpdateCheckState::onReplyReceived(QWidget* mainWindow, QWidget* ownerWindow, AsyncHttpClient* client) {
  if (!client) return;
  QByteArray body = client->takeBody();
  std::string_view bytes(body.constData(), size_t(body.size()));
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  FileStoreW lines;
  if (!bytes.empty()) {
    auto* text = new StrStoreW(orvane::platform::utf8ToUtf16(bytes));
    body.clear();
    lines.addText(&text, 0);
  }
  processReply(mainWindow, ownerWindow, lines);
}

void UpdateCheckState::processReply(QWidget* mainWindow, QWidget* ownerWindow, FileStoreW& lines) {
  const unsigned count = lines.getLineCount();
  if (count == 0) return;
  const uint32_t requested = flags;
  MessageBoxRequest request;
  resetRequest(request, ownerWindow);
  if ((requested & kAutoUpdateData) && !autoUpdate) autoUpdate = new AutoUpdateRecord;
  EditorSettings* settings = appSettings();
  bool quiet = false;

  for (unsigned i = 0; i < count; ++i) {
    const char16_t* raw = lines.getLine(i);
    if (!raw) continue;
    const std::u16string_view line(raw);
    auto rest = [&](std::u16string_view keyword) { return std::u16string(line.substr(keyword.size())); };

    if (startsWithNoCase(line, u"DISPLAYINFOMESSAGE=")) {
      if (quiet) continue;
      const std::u16string text = rest(u"DISPLAYINFOMESSAGE=");
      if (text.size() >= kLongMessage)
        showMessageBox(mainWindow, text.c_str(), u"Orvane: Information (Update Check)", mb::kInformationBox,
                       u"Information...", &request);
      else
        showMessageBox(mainWindow, nullptr, u"Orvane: Information (Update Check)", mb::kInformationBox,
                       text.c_str(), &request);
    } else if (startsWithNoCase(line, u"DISPLAYERRORMESSAGE=")) {
      const std::u16string text = rest(u"DISPLAYERRORMESSAGE=");
      showMessageBox(mainWindow, text.c_str(), u"Orvane: Error (Update Check)", mb::kErrorBox, u"Error!",
                     &request);
    } else if (startsWithNoCase(line, u"DISPLAYQUESTIONMESSAGE=")) {
      if (quiet) {
        ++i;
        continue;
      }
      const std::u16string text = rest(u"DISPLAYQUESTIONMESSAGE=");
      if (showMessageBox(mainWindow, text.c_str(), u"Orvane: Question (Update Check)", mb::kQuestionBox,
                         u"Question...", &request) != mb::kIdYes)
        ++i;
    } else if (startsWithNoCase(line, u"GOTOURL=")) {
      const std::u16string address = trimmed(rest(u"GOTOURL="));
      if (!quiet && QEL.QELDisplayHelpW && isWebAddress(address))
        QEL.QELDisplayHelpW(reinterpret_cast<intptr_t>(ownerWindow), qel::kShowAddress, address.c_str(), 0);
    } else if (startsWith(line, u"QZTDINFORESET=TRUE")) {
      resetRequest(request, nullptr);
    } else if (startsWith(line, u"QZTDINFOSETDISPFLAGS=")) {
      request.flags = static_cast<uint32_t>(decimalValue(rest(u"QZTDINFOSETDISPFLAGS="))) & kReplyDisplayFlags;
    } else if (startsWith(line, u"QZTDINFOSETFOOTERINFO=")) {
      request.setFooterInfo(withEscapes(rest(u"QZTDINFOSETFOOTERINFO=")).c_str(), 0);
    } else if (startsWith(line, u"QZTDINFOSETFOOTERINFOONCE=")) {
      StrStoreW footer(withEscapes(rest(u"QZTDINFOSETFOOTERINFOONCE=")));
      if (mentionsMakerSite(line) && line.find(u"<a href=") == std::u16string_view::npos) {
        makeLinkHtml(footer, 1 | 2);
        request.flags |= MessageBoxRequest::kLinks;
      }
      request.setFooterInfo(footer.c_str(), 1);
    } else if (startsWith(line, u"QZTDINFOSETFOOTERWARNING=")) {
      request.setFooterWarning(withEscapes(rest(u"QZTDINFOSETFOOTERWARNING=")).c_str(), 0);
    } else if (startsWith(line, u"QZTDINFOSETFOOTERWARNINGONCE=")) {
      request.setFooterWarning(withEscapes(rest(u"QZTDINFOSETFOOTERWARNINGONCE=")).c_str(), 1);
    } else if (startsWith(line, u"QZTDINFOSETINSTRUCTION=")) {
      request.instruction.setString(withEscapes(rest(u"QZTDINFOSETINSTRUCTION=")).c_str());
    } else if (startsWith(line, u"QZTDINFOSETINSTRUCTIONONCE=")) {
      request.instruction.setString(withEscapes(rest(u"QZTDINFOSETINSTRUCTIONONCE=")).c_str());
      request.flags |= MessageBoxRequest::kInstructionOnce;
    } else if (startsWith(line, u"QZTDINFOSETEXPANDEDTEXTONCE=")) {
      request.setExpandedText(withEscapes(rest(u"QZTDINFOSETEXPANDEDTEXTONCE=")).c_str(), 1);
    } else if (startsWith(line, u"QZTD")) {
      // other shaping lines are not ours
    } else if (line == u"OUTOFDATE") {
      if (settings) settings->Flags5 |= EditorSettings::kOutOfDate;
      quiet = false;
    } else if (line == u"UPTODATE") {
      if (settings) settings->Flags5 &= ~EditorSettings::kOutOfDate;
      quiet = (requested & kBackgroundCheck) != 0;
    } else if (startsWith(line, u"AU_DNLOADURL=")) {
      if (!(requested & kAutoUpdateData) || !autoUpdate) continue;
      const std::u16string address = rest(u"AU_DNLOADURL=");
      autoUpdate->url.setString(startsWith(address, u"https://") ? address.c_str() : u"");
    } else if (startsWith(line, u"AU_VERSION=")) {
      if ((requested & kAutoUpdateData) && autoUpdate) autoUpdate->version = decimalValue(rest(u"AU_VERSION="));
    } else if (startsWith(line, u"AU_DESC=")) {
      if ((requested & kAutoUpdateData) && autoUpdate) autoUpdate->description.setString(rest(u"AU_DESC=").c_str());
    }
  }
}
