#include "linkcheck.h"

#include <curl/curl.h>
#include <netdb.h>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "configuration.h"
#include "files.h"
#include "handles.h"
#include "links.h"
#include "log.h"
#include "notify.h"
#include "qelvalidator.h"

namespace qelengine {

namespace {

constexpr int kMaxRedirects = 10;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxTextUnits = 300;
constexpr long kConnectTimeoutSeconds = 15;
constexpr size_t kMaxQueuedChecks = 1u << 20;
constexpr size_t kMaxResults = 1u << 20;  // addresses kept until the cache is reset
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
const QString kNotChecked = QStringLiteral("[not checked]");
std::atomic<bool> testAuthority{false};

// A text from outside for the tables and the log: control characters removed, a few hundred units.
QString tidyText(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
    if (out.size() >= kMaxTextUnits) {
      out += QStringLiteral("...");
      break;
    }
    out += c;
  }
  return out.trimmed();
}

// An address for texts the program shows or logs: never a user name or password.
QString shownAddress(const QUrl& url) { return tidyText(url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded)); }

bool hasHeaderBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

const char* standardReason(long code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

AddressResult notChecked(const QString& detail) {
  AddressResult r;
  r.statusText = kNotChecked;
  r.detail = detail;
  return r;
}

AddressResult finalResult(int32_t status, const QString& text, const QString& detail = {}) {
  AddressResult r;
  r.status = status;
  r.statusText = text;
  r.detail = detail;
  r.final = true;
  return r;
}

QString origin(const QUrl& url) {
  return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// The key an address's result is kept under: a web address without its fragment, which never
// reaches the server (so "page#a" and "page#b" share one request and one answer); any other
// address as it is written (a file's fragment names an anchor that is checked).
QString resultKey(const QString& address) {
  const QString trimmed = address.trimmed();
  if (!trimmed.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) &&
      !trimmed.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
    return address;
  const qsizetype hash = address.indexOf(QLatin1Char('#'));
  return hash < 0 ? address : address.left(hash);
}

struct Check {
  int32_t id = 0;
  QString address;
  bool dnsOnly = false;
  QString user, password;
  std::optional<QString> userAgent;  // none: the engine's default
  QString acceptLanguage;
  bool manifest = false;
};

// One HTTP request's response, as the header callback saw it.
struct Response {
  long code = 0;
  QString reason;
  QString contentType;
  QString location;
  size_t headerBytes = 0;
  bool headersTooLarge = false;
  qint64 bodyBytes = 0;
  const std::atomic<bool>* abort = nullptr;
};

// One header line of a response (curl hands them over one by one, the status lines included).
bool readHeaderLine(Response& r, const char* data, size_t n) {
  r.headerBytes += n;
  if (r.headerBytes > kMaxHeaderBytes) {
    r.headersTooLarge = true;
    return false;
  }
  const QString line = QString::fromLatin1(data, static_cast<qsizetype>(n)).trimmed();
  if (line.startsWith(QLatin1String("HTTP/"), Qt::CaseInsensitive)) {
    // A new response (after an interim one or a proxy's): start over.
    const Response fresh{0, {}, {}, {}, r.headerBytes, false, 0, r.abort};
    r = fresh;
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const long code = parts.value(1).toLong(&ok);
    r.code = ok && code >= 100 && code <= 999 ? code : 0;
    r.reason = tidyText(parts.mid(2).join(QLatin1Char(' ')));
    return true;
  }
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  if (colon <= 0) return true;
  const QString name = line.left(colon).trimmed();
  const QString value = line.mid(colon + 1).trimmed();
  if (name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) r.contentType = tidyText(value);
  if (name.compare(QLatin1String("Location"), Qt::CaseInsensitive) == 0) r.location = value.left(8192);
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  return readHeaderLine(*static_cast<Response*>(user), data, size * count) ? size * count : 0;
}

// A GET stops at the first byte of the body: only its arrival counts.
size_t onBody(char*, size_t size, size_t count, void* user) {
  static_cast<Response*>(user)->bodyBytes += static_cast<qint64>(size * count);
  return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Response*>(user)->abort->load() ? 1 : 0;
}

// Each worker keeps one transfer handle, so its connections are used again from check to check;
// they go with the worker at the end of a run.
struct CurlHandle {
  CURL* handle = curl_easy_init();
  ~CurlHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

struct Attempt {
  CURLcode code = CURLE_OK;
  Response response;
  QString error;
  int32_t responseMs = -1;
  qint64 contentLength = -1;
  bool hostUnresolved = false;  // the lookup of the host failed or ran out of time
};

// One transfer, within what is left of the link's time-out at `deadline`.
Attempt request(const QUrl& url, bool head, bool withCredentials, const Check& check, const LinkCheckSettings& s,
                const std::atomic<bool>& abort, std::chrono::steady_clock::time_point deadline) {
  Attempt a;
  const long leftMs = static_cast<long>(std::max<std::chrono::milliseconds::rep>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  a.response.abort = &abort;
  static thread_local CurlHandle reusable;
  HeaderList headers;
  if (!reusable.handle) {
    a.code = CURLE_FAILED_INIT;
    return a;
  }
  char errors[CURL_ERROR_SIZE] = {};
  CURL* h = reusable.handle;
  curl_easy_reset(h);
  const QByteArray target = url.toEncoded();
  curl_easy_setopt(h, CURLOPT_URL, target.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (testAuthority.load()) {
    // The test build trusts the authority its tests make, and nothing else.
    if (const char* authority = std::getenv("QEL_TEST_AUTHORITY_FILE")) curl_easy_setopt(h, CURLOPT_CAINFO, authority);
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min<long>(kConnectTimeoutSeconds * 1000, leftMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, leftMs);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.timeoutSeconds));
#if LIBCURL_VERSION_NUM >= 0x075700
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);  // never wait for a host lookup at cleanup
#endif
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &a.response);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &a.response);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &a.response);
  if (head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);

  const QByteArray agent = check.userAgent ? check.userAgent->toUtf8() : QByteArray("Orvane link checker/18.0400");
  if (check.userAgent && hasHeaderBreak(*check.userAgent)) {
    logLine(QStringLiteral("A link check's user agent holds a line break; the check goes without it."));
  } else if (agent.isEmpty()) {
    headers.list = curl_slist_append(headers.list, "User-Agent:");
  } else {
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
  }
  const QByteArray language = (QStringLiteral("Accept-Language: ") + check.acceptLanguage).toUtf8();
  if (hasHeaderBreak(check.acceptLanguage))
    logLine(QStringLiteral("A link check's Accept-Language holds a line break; the check goes without it."));
  else if (!check.acceptLanguage.isEmpty())
    headers.list = curl_slist_append(headers.list, language.constData());
  if (headers.list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

  const QByteArray user = check.user.toUtf8(), password = check.password.toUtf8();
  if (withCredentials) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
  }

  const QByteArray proxyHost = s.proxyHost.toUtf8(), proxyUser = s.proxyUser.toUtf8(), proxyPassword = s.proxyPassword.toUtf8();
  if (s.proxyMode == 0) {
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");  // an http_proxy variable cannot override "no proxy"
  } else if (s.proxyMode == 3 && !proxyHost.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.constData());
    if (const long port = s.proxyPort.toLong(); port > 0 && port < 65536) curl_easy_setopt(h, CURLOPT_PROXYPORT, port);
    if (!proxyUser.isEmpty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  }

  a.code = curl_easy_perform(h);
  long connects = 1;
  if (a.code != CURLE_OK && a.code != CURLE_ABORTED_BY_CALLBACK && a.code != CURLE_OPERATION_TIMEDOUT &&
      a.code != CURLE_COULDNT_RESOLVE_HOST &&
      !a.response.headersTooLarge && curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects == 0) {
    // A kept connection the server had spoiled (stray bytes after a response, a silent close): once more
    // on a new connection, as browsers do.
    const std::atomic<bool>* abortFlag = a.response.abort;
    a.response = Response{};
    a.response.abort = abortFlag;
    errors[0] = 0;
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    a.code = curl_easy_perform(h);
  }
  if (a.code == CURLE_WRITE_ERROR && a.response.bodyBytes > 0 && !a.response.headersTooLarge) a.code = CURLE_OK;
  // curl names a time-out that ended the lookup itself in its error text.
  a.hostUnresolved = a.code == CURLE_COULDNT_RESOLVE_HOST ||
                     (a.code == CURLE_OPERATION_TIMEDOUT && !abort.load() &&
                      std::strncmp(errors, "Resolving timed out", 19) == 0);
  curl_off_t started = -1, length = -1;
  if (curl_easy_getinfo(h, CURLINFO_STARTTRANSFER_TIME_T, &started) == CURLE_OK && started > 0)
    a.responseMs = static_cast<int32_t>(std::min<curl_off_t>(started / 1000, INT32_MAX));
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) a.contentLength = length;
  a.error = tidyText(QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(a.code)));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);  // the buffer ends with this call
  return a;
}

AddressResult failedTransfer(const Attempt& a, const QString& detailPrefix) {
  const QString detail = detailPrefix + a.error;
  switch (a.code) {
    case CURLE_COULDNT_RESOLVE_HOST: return finalResult(3, QStringLiteral("Host not found"), detail);
    case CURLE_COULDNT_CONNECT: return finalResult(3, QStringLiteral("Connection refused"), detail);
    case CURLE_OPERATION_TIMEDOUT: return finalResult(3, QStringLiteral("Timed out"), detail);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return finalResult(3, QStringLiteral("Connection reset"), detail);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      // Never fetched without verification: the certificate is reported as it is.
      return finalResult(4, QStringLiteral("Certificate not trusted"), detail);
    case CURLE_SSL_CONNECT_ERROR: return finalResult(3, QStringLiteral("Secure connection failed"), detail);
    default: return finalResult(3, QStringLiteral("Check failed"), detail);
  }
}

AddressResult checkHttp(const QUrl& start, const Check& check, const LinkCheckSettings& s, const std::atomic<bool>& abort) {
  const QString startOrigin = origin(start);
  const bool hasCredentials = !check.user.isEmpty();
  QUrl url = start;
  bool credentialsAllowed = hasCredentials;
  bool firstHopPermanent = false;
  QStringList chain;
  // The time-out holds for the whole check of the link, every redirect and the GET after a refused HEAD included.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.timeoutSeconds);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (origin(url) != startOrigin) credentialsAllowed = false;  // never to another origin, nor after a downgrade
    if (hop > 0 && std::chrono::steady_clock::now() >= deadline)
      return finalResult(3, QStringLiteral("Timed out"), chain.join(QLatin1String(" -> ")));
    Attempt a = request(url, true, credentialsAllowed, check, s, abort, deadline);
    if (a.code == CURLE_OK && (a.response.code == 405 || a.response.code == 501))
      a = request(url, false, credentialsAllowed, check, s, abort, deadline);
    if (abort.load()) return notChecked(QStringLiteral("The link check was stopped."));
    const QString prefix = chain.isEmpty() ? QString() : chain.join(QLatin1String(" -> ")) + QLatin1String(" -> ");
    if (a.response.headersTooLarge) return finalResult(3, QStringLiteral("Response headers too large"), prefix + shownAddress(url));
    if (a.code != CURLE_OK) {
      AddressResult failed = failedTransfer(a, prefix);
      failed.hostUnresolved = hop == 0 && a.hostUnresolved;
      return failed;
    }

    const long code = a.response.code;
    const QString reason = a.response.reason.isEmpty() ? QString::fromLatin1(standardReason(code)) : a.response.reason;
    const QString statusText = (QString::number(code) + QLatin1Char(' ') + reason).trimmed();
    if (code >= 300 && code < 400 && !a.response.location.isEmpty()) {
      const std::optional<QUrl> next = redirectTarget(url, a.response.location);
      chain.append(QString::number(code) + QLatin1Char(' ') + (next ? shownAddress(*next) : tidyText(a.response.location)));
      if (hop == 0) firstHopPermanent = code == 301 || code == 308;
      if (!next) return finalResult(3, QStringLiteral("Bad redirect"), chain.join(QLatin1String(" -> ")));
      if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && next->scheme() == QLatin1String("http"))
        credentialsAllowed = false;
      url = *next;
      continue;
    }

    AddressResult r;
    r.final = true;
    r.statusText = statusText;
    r.contentType = a.response.contentType;
    r.responseMs = a.responseMs;
    const qint64 size = a.contentLength >= 0 ? a.contentLength : a.response.bodyBytes;
    r.size = static_cast<int32_t>(std::min<qint64>(size, INT32_MAX));
    r.detail = chain.join(QLatin1String(" -> "));
    if (code >= 200 && code < 300) {
      r.status = 2;
      if (firstHopPermanent) {
        r.status = 4;
        r.detail = QStringLiteral("Moved permanently to ") + shownAddress(url);
      }
      if (check.manifest && !r.contentType.section(QLatin1Char(';'), 0, 0).trimmed().startsWith(QLatin1String("text/cache-manifest"), Qt::CaseInsensitive)) {
        r.status = 4;
        r.detail = QStringLiteral("A manifest should be served as text/cache-manifest, not as ") + r.contentType;
      }
    } else if ((code == 401 || code == 403) && !hasCredentials) {
      r.status = 4;
    } else {
      r.status = 3;
    }
    return r;
  }
  return finalResult(3, QStringLiteral("Too many redirects"), chain.join(QLatin1String(" -> ")));
}

AddressResult checkFile(const QUrl& url) {
  if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return notChecked(QStringLiteral("Files on other hosts are not checked."));
  const QString path = url.toLocalFile();
  if (path.contains(QChar(0))) return finalResult(3, QStringLiteral("File not found"), tidyText(path));
  const QFileInfo info(path);
  if (!info.exists()) return finalResult(3, QStringLiteral("File not found"), tidyText(path));
  AddressResult r = finalResult(2, QStringLiteral("OK"));
  r.size = static_cast<int32_t>(std::min<qint64>(info.size(), INT32_MAX));
  const QString fragment = url.fragment(QUrl::FullyDecoded);
  if (!fragment.isEmpty() && info.isFile() && !htmlFileHasAnchor(info.absoluteFilePath(), fragment)) {
    r.status = 4;
    r.statusText = QStringLiteral("Anchor not found");
    r.detail = tidyText(QStringLiteral("#") + fragment);
  }
  return r;
}

// Resolves a host without blocking a stop: the lookup runs in glibc's own thread, and one that does not
// end in time is left to finish there, its late answer dropped.
AddressResult checkDns(const QString& host, const LinkCheckSettings& s, const std::atomic<bool>& abort) {
  const QByteArray ace = QUrl::toAce(host.trimmed());
  if (ace.isEmpty() || ace.contains('\0')) return finalResult(3, QStringLiteral("Host not found"), tidyText(host));
  struct Lookup {
    QByteArray name;
    addrinfo hints{};
    gaicb request{};
  };
  auto* lookup = new Lookup{ace, {}, {}};
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->request.ar_name = lookup->name.constData();
  lookup->request.ar_request = &lookup->hints;
  gaicb* list[] = {&lookup->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete lookup;
    return finalResult(3, QStringLiteral("Host not found"), tidyText(host));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.timeoutSeconds);
  int state = EAI_INPROGRESS;
  while ((state = gai_error(&lookup->request)) == EAI_INPROGRESS) {
    if (abort.load() || std::chrono::steady_clock::now() >= deadline) {
      if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) {
        logLine(QStringLiteral("A host lookup was left to finish on its own."));
        return abort.load() ? notChecked(QStringLiteral("The link check was stopped.")) : finalResult(3, QStringLiteral("Timed out"), tidyText(host));
      }
      break;
    }
    const timespec wait{0, 50 * 1000 * 1000};
    gai_suspend(list, 1, &wait);
  }
  state = gai_error(&lookup->request);
  if (lookup->request.ar_result) freeaddrinfo(lookup->request.ar_result);
  delete lookup;
  if (abort.load()) return notChecked(QStringLiteral("The link check was stopped."));
  return state == 0 ? finalResult(2, QStringLiteral("OK"), QStringLiteral("Host resolves"))
                    : finalResult(3, QStringLiteral("Host not found"), tidyText(host));
}

bool isExcluded(const QString& address, const LinkCheckSettings& s) {
  for (const QString& prefix : s.excludedPrefixes)
    if (!prefix.isEmpty() && address.startsWith(prefix)) return true;
  return false;
}

// The host (lower case) whose failed lookup answers an http or https check without a lookup of its
// own; empty for every check that has to run.
QString unresolvedHostKey(const Check& check, const LinkCheckSettings& s) {
  if (check.dnsOnly || s.offline) return {};
  const QString address = check.address.trimmed();
  if (address.isEmpty() || isExcluded(address, s)) return {};
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return {};
  return url.host().toLower();
}

AddressResult perform(const Check& check, const LinkCheckSettings& s, const std::atomic<bool>& abort) {
  const QString address = check.address.trimmed();
  if (address.isEmpty()) return notChecked(QStringLiteral("There is no address to check."));
  if (isExcluded(address, s)) return notChecked(QStringLiteral("The address is excluded from link checking."));
  if (check.dnsOnly) {
    if (s.offline) return notChecked(QStringLiteral("Offline mode: nothing is fetched."));
    return checkDns(address, s, abort);
  }
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return checkFile(url);
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return notChecked(scheme.isEmpty() || !url.isValid() ? QStringLiteral("The address has no scheme that can be checked.")
                                                         : QStringLiteral("Addresses with the scheme \"%1:\" are not checked.").arg(tidyText(scheme)));
  }
  if (s.offline) return notChecked(QStringLiteral("Offline mode: nothing is fetched."));
  if (!url.isValid() || url.host().isEmpty()) return finalResult(3, QStringLiteral("Invalid address"), shownAddress(url));
  return checkHttp(url, check, s, abort);
}

}  // namespace

void trustTestAuthorityFromEnvironment() { testAuthority = true; }

std::optional<QUrl> redirectTarget(const QUrl& from, const QString& location) {
  const QUrl next = from.resolved(QUrl(location.trimmed()));
  const QString scheme = next.scheme().toLower();
  if (!next.isValid() || next.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  return next;
}

ResponseHeaders readResponseHeaders(const QByteArray& block) {
  const std::atomic<bool> never{false};
  Response r;
  r.abort = &never;
  for (const QByteArray& line : block.split('\n'))
    if (!readHeaderLine(r, line.constData(), static_cast<size_t>(line.size()) + 1)) break;
  return ResponseHeaders{r.code, r.reason, r.contentType, r.location, r.headersTooLarge};
}

AddressResult checkWithoutNetwork(const QString& address, bool dnsOnly, const QString& userAgent) {
  const std::atomic<bool> never{false};
  LinkCheckSettings settings;
  settings.offline = true;
  Check check;
  check.address = address;
  check.dnsOnly = dnsOnly;
  check.userAgent = userAgent;
  return perform(check, settings, never);
}

LinkCheckSettings LinkCheckSettings::from(const Options& options, const QString& settingsFile) {
  LinkCheckSettings s;
  const auto mode = options.integers.find(qel::kIntProxyMode);
  const int32_t m = mode == options.integers.end() ? 4 : mode->second;
  s.proxyMode = (m & 4) ? 4 : (m & 3) ? 3 : 0;
  const auto text = [&](int32_t key) {
    const auto it = options.strings.find(key);
    return it == options.strings.end() ? QString() : it->second;
  };
  s.proxyHost = text(qel::kStrProxyHost);
  s.proxyPort = text(qel::kStrProxyPort);
  s.proxyUser = text(qel::kStrProxyUser);
  s.proxyPassword = options.proxyPassword;
  const auto network = options.flags.find(qel::kFlagsNetwork);
  s.offline = network != options.flags.end() && (network->second & qel::kNetworkOffline);

  QByteArray bytes;
  SectionedFile file;
  if (!settingsFile.isEmpty() && readWholeFile(settingsFile, &bytes) && file.parse(bytes)) {
    for (const auto& [key, value] : file.entries(QStringLiteral("limits"))) {
      bool ok = false;
      const int number = value.toInt(&ok);
      if (!ok) continue;
      if (key.compare(QLatin1String("timeout seconds"), Qt::CaseInsensitive) == 0) s.timeoutSeconds = std::clamp(number, 1, 300);
      if (key.compare(QLatin1String("workers"), Qt::CaseInsensitive) == 0) s.workers = std::clamp(number, 1, 32);
    }
    s.excludedPrefixes = file.plainLines(QStringLiteral("excluded prefixes"));
  }
  return s;
}

struct LinkChecker::State {
  // At process exit without QELFreeHandle(0, 1) the threads of the last run are left to the exit.
  ~State() {
    abort = true;
    for (std::thread& t : threads)
      if (t.joinable()) t.detach();
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::map<int32_t, Check> unreleased;
  std::deque<Check> pending;
  std::map<QString, AddressResult> results;     // by the exact address text
  std::map<QString, AddressResult> hostResults;  // DNS checks, by host in lower case
  // Hosts whose lookup failed in an http or https check, by host in lower case: the other addresses on
  // them get the same answer without a lookup each (a resolver that drops queries costs seconds a time).
  std::map<QString, AddressResult> unresolvedHosts;
  std::set<QString> inFlight;
  bool tableFull = false;
  int32_t nextId = 1;
  bool running = false;
  bool stopRequested = false;
  bool shuttingDown = false;
  int active = 0;
  std::vector<std::thread> threads;
  std::vector<int32_t> windows;
  std::vector<int32_t> ownedJobs;
  LinkCheckSettings settings;
  std::atomic<bool> abort{false};
  int32_t total = 0;
  int32_t done = 0;
  int32_t good = 0, bad = 0, warnings = 0;
  int lastPercent = -1;
  std::chrono::steady_clock::time_point lastPost{};
};

LinkChecker& LinkChecker::instance() {
  static LinkChecker checker;
  return checker;
}

LinkChecker::State& LinkChecker::state() {
  static State s;
  return s;
}

int32_t LinkChecker::queue(const QString& address, bool dnsOnly) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.shuttingDown || (engineState().engineFlags.load() & qel::kEngineForceStop)) return -1;
  if (s.unreleased.size() + s.pending.size() >= kMaxQueuedChecks) {
    logLine(QStringLiteral("The link checker's queue is full; a check was refused."));
    return -1;
  }
  const int32_t id = s.nextId;
  s.nextId = s.nextId == INT32_MAX ? 1 : s.nextId + 1;
  Check c;
  c.id = id;
  c.address = address;
  c.dnsOnly = dnsOnly;
  s.unreleased[id] = std::move(c);
  return id;
}

bool LinkChecker::setText(int32_t id, int32_t key, const std::optional<QString>& text) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto it = s.unreleased.find(id);
  if (it == s.unreleased.end()) return false;
  Check& c = it->second;
  const QString value = text.value_or(QString());
  switch (key) {
    case qel::kCheckUser: c.user = value; return true;
    case qel::kCheckPassword: c.password = value; return true;
    case qel::kCheckUserAgent: c.userAgent = text; return true;
    case qel::kCheckAcceptLanguage: c.acceptLanguage = value; return true;
    case qel::kCheckLinkType: c.manifest = value.compare(QLatin1String("html manifest"), Qt::CaseInsensitive) == 0; return true;
    default: return false;
  }
}

bool LinkChecker::setFlag(int32_t id, uint32_t mask, bool on) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto it = s.unreleased.find(id);
  if (it == s.unreleased.end()) return false;
  if (mask & qel::kCheckDnsPrefetch) it->second.dnsOnly = on;
  if ((mask & qel::kCheckBeingSetUp) && !on) {
    s.pending.push_back(std::move(it->second));
    s.unreleased.erase(it);
    ++s.total;
    s.wake.notify_one();
  }
  return true;
}

int32_t LinkChecker::start(const LinkCheckSettings& settings, std::optional<int32_t> instanceChannel, int32_t jobHandle) {
  State& s = state();
  std::vector<std::thread> finished;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.shuttingDown) return qel::kRunStopped;
    if (!s.running) finished.swap(s.threads);  // the threads of the last run have ended or are ending
  }
  for (std::thread& t : finished) t.join();

  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.shuttingDown) return qel::kRunStopped;
  if (instanceChannel) s.windows.push_back(*instanceChannel);
  s.ownedJobs.push_back(jobHandle);
  if (s.running) return 0;  // the running checker takes the new checks
  s.settings = settings;
  s.running = true;
  s.stopRequested = false;
  s.abort = false;
  s.total = static_cast<int32_t>(s.pending.size());
  s.done = s.good = s.bad = s.warnings = 0;
  s.lastPercent = -1;
  logLine(QStringLiteral("Link check started with %1 checks and %2 workers.").arg(s.total).arg(settings.workers));
  for (int k = 0; k < settings.workers; ++k) s.threads.emplace_back([this] { worker(); });
  return 0;
}

void LinkChecker::worker() {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  while (s.running) {
    if (!s.pending.empty()) {
      Check check = std::move(s.pending.front());
      s.pending.pop_front();
      const QString key = resultKey(check.address);
      const auto known = s.results.find(key);
      if ((known != s.results.end() && known->second.final) || s.inFlight.count(key)) {
        ++s.done;  // two checks of one address have one result
        continue;
      }
      s.inFlight.insert(key);
      ++s.active;
      const LinkCheckSettings settings = s.settings;
      const QString host = unresolvedHostKey(check, settings);
      const auto unresolved = host.isEmpty() ? s.unresolvedHosts.end() : s.unresolvedHosts.find(host);
      AddressResult r;
      if (unresolved != s.unresolvedHosts.end()) {
        r = unresolved->second;
      } else {
        lock.unlock();
        r = perform(check, settings, s.abort);
        lock.lock();
        if (r.hostUnresolved && !host.isEmpty()) {
          s.unresolvedHosts[host] = r;
          logLine(QStringLiteral("The host \"%1\" did not resolve; its other addresses get the same answer until the link-check cache is reset.")
                      .arg(tidyText(host)));
        }
      }
      s.inFlight.erase(key);
      if (s.results.size() >= kMaxResults && !s.results.count(key)) {
        if (!s.tableFull) logLine(QStringLiteral("The link checker's result table is full; reset the cache to check more addresses."));
        s.tableFull = true;
      } else if (!s.abort.load() || r.final) {
        s.results[key] = r;
        if (check.dnsOnly) s.hostResults[key.trimmed().toLower()] = r;
        if (r.status == 2) ++s.good;
        if (r.status == 3) ++s.bad;
        if (r.status == 4) ++s.warnings;
      }
      ++s.done;
      // Progress goes out while this worker still counts as active, so "101" always comes last.
      const int percent = s.total > 0 ? std::min(100, static_cast<int>(100LL * s.done / s.total)) : 100;
      const auto now = std::chrono::steady_clock::now();
      std::vector<int32_t> windows;
      if (percent != s.lastPercent && now - s.lastPost >= kProgressInterval && !s.windows.empty()) {
        s.lastPercent = percent;
        s.lastPost = now;
        windows = s.windows;
      }
      if (!windows.empty()) {
        lock.unlock();
        for (int32_t w : windows) postToInstanceChannel(w, QStringLiteral("-LinkCheckMessage %1").arg(percent));
        lock.lock();
      }
      --s.active;
      s.wake.notify_all();
      continue;
    }
    if (s.active == 0) {
      // Nothing left: this worker ends the run for all of them. The log line is written before the
      // checker reads as idle, so whoever waits for 16002 = 0 finds it.
      const bool stopped = s.stopRequested;
      logLine(QStringLiteral("Link check ended%1: %2 of %3 checks done, %4 OK, %5 bad, %6 warnings.")
                  .arg(stopped ? QStringLiteral(" (stopped)") : QString())
                  .arg(s.done).arg(s.total).arg(s.good).arg(s.bad).arg(s.warnings));
      if (stopped) {
        std::atomic<uint32_t>& flags = engineState().engineFlags;
        uint32_t current = flags.load();
        while (!flags.compare_exchange_weak(current, (current & ~qel::kEngineStopLinkCheck) | qel::kEngineRequeueLinks)) {
        }
      }
      s.running = false;
      s.stopRequested = false;
      std::vector<int32_t> windows = std::move(s.windows);
      std::vector<int32_t> jobs = std::move(s.ownedJobs);
      s.windows.clear();
      s.ownedJobs.clear();
      s.wake.notify_all();
      lock.unlock();
      for (int32_t w : windows) postToInstanceChannel(w, QStringLiteral("-LinkCheckMessage 101"));
      for (int32_t j : jobs) handleTable().remove(j);
      return;
    }
    s.wake.wait(lock);
  }
}

int32_t LinkChecker::busy() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running ? s.active + static_cast<int32_t>(s.pending.size()) : 0;
}

int32_t LinkChecker::spanTotal() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.total;
}

int32_t LinkChecker::spanDone() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.done;
}

void LinkChecker::newSpan() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.total > 0) logLine(QStringLiteral("Link-check span ended: %1 of %2 checks done.").arg(s.done).arg(s.total));
  s.total = s.running ? s.active + static_cast<int32_t>(s.pending.size()) : 0;
  s.done = 0;
  s.lastPercent = -1;
}

void LinkChecker::resetCache() {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.results.clear();
    s.hostResults.clear();
    s.unresolvedHosts.clear();
    s.tableFull = false;
  }
  engineState().engineFlags.fetch_or(qel::kEngineRequeueLinks);
}

void LinkChecker::stop() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool dropped = !s.pending.empty() || !s.unreleased.empty();
  s.pending.clear();  // dropped checks stay "not checked"
  s.unreleased.clear();
  if (s.running) {
    s.stopRequested = true;
    s.abort = true;  // running transfers end at their next progress call
    s.wake.notify_all();
    return;
  }
  std::atomic<uint32_t>& flags = engineState().engineFlags;
  uint32_t current = flags.load();
  while (!flags.compare_exchange_weak(current, (current & ~qel::kEngineStopLinkCheck) | (dropped ? qel::kEngineRequeueLinks : 0))) {
  }
}

void LinkChecker::shutdown() {
  State& s = state();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shuttingDown = true;
    s.pending.clear();
    s.unreleased.clear();
    if (s.running) s.stopRequested = true;
    s.abort = true;
    s.wake.notify_all();
    threads.swap(s.threads);
  }
  for (std::thread& t : threads) t.join();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.results.clear();
  s.hostResults.clear();
  s.unresolvedHosts.clear();
  s.inFlight.clear();
  s.windows.clear();
  s.ownedJobs.clear();
  s.running = false;
  s.stopRequested = false;
  s.total = s.done = 0;
  s.abort = false;
  s.shuttingDown = false;  // a later load of the library starts afresh
}

std::optional<AddressResult> LinkChecker::result(const QString& address) {
  std::optional<AddressResult> found = lookup(address);
  // A page that answered OK and that the engine validated is judged by its anchor too, as a file is.
  if (found && found->status == 2 && address.contains(QLatin1Char('#'))) {
    if (const std::optional<bool> has = webPageHasAnchor(address); has && !*has) {
      found->status = 4;
      found->statusText = QStringLiteral("Anchor not found");
      found->detail = tidyText(QLatin1Char('#') + QUrl(address.trimmed()).fragment(QUrl::FullyDecoded));
    }
  }
  return found;
}

std::optional<AddressResult> LinkChecker::lookup(const QString& address) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (const auto it = s.results.find(resultKey(address)); it != s.results.end()) return it->second;
  // A DNS check answers for every address on its host.
  const QUrl url(address.trimmed());
  const QString host = (url.host().isEmpty() ? address.trimmed() : url.host()).toLower();
  if (const auto it = s.hostResults.find(host); it != s.hostResults.end()) return it->second;
  return std::nullopt;
}

void LinkChecker::recordLocal(const QString& address, int32_t status, const QString& statusText) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.results.size() >= kMaxResults && !s.results.count(address)) return;
  s.results[address] = finalResult(status, statusText);
}

}  // namespace qelengine
