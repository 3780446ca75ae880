// Proxy choice, user-agent text and form POST bodies for the program's HTTP clients.
#include "core/httpdefaults.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ansicodepage.h"
#include "core/charclass.h"
#include "core/stringarraystorew.h"
#include "core/strsearch.h"
#include "core/urlrecordw.h"
#include "core/urltext_internal.h"

namespace {

std::atomic<const HttpEngineServices*> gEngineServices{nullptr};

// The names in the user-agent text.
constexpr const char16_t* kProductFullName = u"Orvane Web Document Editor";
constexpr const char16_t* kProductShortName = u"Orvane";
constexpr const char16_t* kReleaseYear = u"2025";
constexpr const char16_t* kHomePage = u"https://orvane.example/";

using urltext::lowerAscii;
using urltext::startsWithAsciiNoCase;

// An environment variable, lower-case name first; empty when neither is set. Values that are not
// ASCII are not used (host names and ports are ASCII).
std::u16string environmentValue(const char* lowerName, const char* upperName) {
  const char* value = std::getenv(lowerName);
  if (!value || !*value) value = std::getenv(upperName);
  if (!value) return {};
  std::u16string out;
  for (const char* p = value; *p; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x80) return {};
    out.push_back(byte);
  }
  return out;
}

std::u16string_view trimAscii(std::u16string_view v) {
  while (!v.empty() && isAsciiWhiteSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && isAsciiWhiteSpace(v.back())) v.remove_suffix(1);
  return v;
}

// "scheme://user:password@host:port/path" as "host:port" (empty when there is no usable host).
std::u16string proxyHostPort(std::u16string_view value) {
  value = trimAscii(value);
  std::u16string_view defaultPort = u"1080";
  size_t schemeEnd = value.find(u"://");
  if (schemeEnd != std::u16string_view::npos) {
    if (startsWithAsciiNoCase(value.substr(0, schemeEnd), u"https") && schemeEnd == 5) defaultPort = u"443";
    value.remove_prefix(schemeEnd + 3);
  }
  size_t slash = value.find(u'/');
  if (slash != std::u16string_view::npos) value = value.substr(0, slash);
  size_t at = value.rfind(u'@');
  if (at != std::u16string_view::npos) value.remove_prefix(at + 1);
  // A bracketed IPv6 address cannot be written in the list form, whose ':' ends the host.
  if (value.empty() || value.front() == u'[' || value.front() == u':' || value.find_first_of(u";=") != value.npos)
    return {};
  std::u16string out(value);
  if (value.find(u':') == std::u16string_view::npos) {
    out.push_back(u':');
    out.append(defaultPort);
  }
  return out;
}

}  // namespace

void setHttpEngineServices(const HttpEngineServices* services) {
  gEngineServices.store(services, std::memory_order_release);
}

const HttpEngineServices* httpEngineServices() {
  return gEngineServices.load(std::memory_order_acquire);
}

bool parseHostPort(ProxySetting& out, const char16_t* text) {
  const char16_t* p = text ? text : u"";
  const char16_t* stop = p;
  while (*stop && *stop != u':' && *stop != u';') {
    if (*stop == u'=') return false;
    ++stop;
  }
  auto* host = new StrStoreW(0, size_t(0));
  if (stop > p) host->setStringAndStringLength(p, static_cast<int>(stop - p));
  delete out.host;
  out.host = host;
  if (host->length == 0) return false;
  if (*stop == u':') out.port = parseLeadingInt(stop + 1, nullptr);
  return true;
}

bool pickSchemeEntry(ProxySetting& out, const StrStoreW& proxyServer, const char16_t* scheme) {
  const char16_t* text = proxyServer.c_str();
  if (scheme && scheme[0]) {
    std::u16string key(scheme);
    key.push_back(u'=');
    int at = findNoCase(text, key.c_str());
    if (at < 0) return false;
    return parseHostPort(out, text + at + key.size());
  }
  StringArrayStoreW pieces;
  pieces.split(text, u';',
               StringArrayStoreW::kSplitSkipEmpty | StringArrayStoreW::kSplitRunsAsOne |
                   StringArrayStoreW::kSplitTrimPieces);
  for (uint32_t k = 0; k < pieces.inarray; ++k) {
    const StrStoreW& piece = pieces.items[k]->text;
    if (piece.containsChar(u'=')) continue;
    return parseHostPort(out, piece.c_str());
  }
  return false;
}

bool pickProxyForUrl(ProxySetting& out, const StrStoreW& proxyServer, const StrStoreW& url) {
  if (proxyServer.isEmpty()) return parseHostPort(out, u"");
  if (!proxyServer.containsChar(u';') && !proxyServer.containsChar(u'='))
    return parseHostPort(out, proxyServer.c_str());
  const char16_t* scheme;
  std::u16string_view u = url.view();
  if (u.empty() || startsWithAsciiNoCase(u, u"http:"))
    scheme = u"http";
  else if (startsWithAsciiNoCase(u, u"https:"))
    scheme = u"https";
  else if (startsWithAsciiNoCase(u, u"ftp:"))
    scheme = u"ftp";
  else
    return false;
  if (pickSchemeEntry(out, proxyServer, scheme)) return true;
  return pickSchemeEntry(out, proxyServer, u"");
}

StrStoreW& systemProxyServerText(StrStoreW& out) {
  std::u16string http = proxyHostPort(environmentValue("http_proxy", "HTTP_PROXY"));
  std::u16string https = proxyHostPort(environmentValue("https_proxy", "HTTPS_PROXY"));
  std::u16string all = proxyHostPort(environmentValue("all_proxy", "ALL_PROXY"));
  std::u16string list;
  auto add = [&list](std::u16string_view prefix, const std::u16string& entry) {
    if (entry.empty()) return;
    if (!list.empty()) list.push_back(u';');
    list.append(prefix);
    list.append(entry);
  };
  add(u"http=", http);
  add(u"https=", https);
  add(u"", all);
  out.setStringAndStringLength(list.c_str(), static_cast<int>(list.size()));
  return out;
}

bool isExemptFromSystemProxy(const StrStoreW& url) {
  std::u16string noProxy = environmentValue("no_proxy", "NO_PROXY");
  if (trimAscii(noProxy).empty()) return false;
  UrlRecordW record;
  if (!record.parse(url.c_str(), nullptr) || !record.lowerHost || record.lowerHost->isEmpty()) return false;
  std::u16string host = record.lowerHost->toU16String();
  if (host.size() >= 2 && host.front() == u'[' && host.back() == u']') host = host.substr(1, host.size() - 2);

  std::u16string_view rest = noProxy;
  while (!rest.empty()) {
    size_t comma = rest.find(u',');
    std::u16string_view entry = trimAscii(rest.substr(0, comma));
    rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
    if (entry == u"*") return true;
    if (entry.starts_with(u"*.")) entry.remove_prefix(1);
    if (entry.starts_with(u".")) entry.remove_prefix(1);
    if (entry.starts_with(u"[")) {
      size_t close = entry.find(u']');
      entry = close == std::u16string_view::npos ? std::u16string_view() : entry.substr(1, close - 1);
    } else if (entry.find(u':') == entry.rfind(u':') && entry.find(u':') != std::u16string_view::npos) {
      entry = entry.substr(0, entry.find(u':'));  // "host:port": the port is not compared
    }
    if (entry.empty() || entry.size() > host.size()) continue;
    std::u16string_view tail = std::u16string_view(host).substr(host.size() - entry.size());
    bool same = true;
    for (size_t k = 0; k < entry.size() && same; ++k) same = lowerAscii(entry[k]) == tail[k];
    if (same && (tail.size() == host.size() || host[host.size() - entry.size() - 1] == u'.')) return true;
  }
  return false;
}

void configureHttpProxy(HttpClient* client, int handle) {
  if (!client) return;
  client->Proxy.clear();
  client->ProxyPort.clear();
  client->ProxyUsername.clear();
  client->ProxyPassword.clear();
  if (handle < 0) return;
  const HttpEngineServices* engine = httpEngineServices();
  if (!engine || !engine->QELGetIntegerEZ) return;
  const int32_t mode = engine->QELGetIntegerEZ(handle, kEngineProxyModeKey);
  if (mode & 4) {
    StrStoreW server(0, size_t(0));
    systemProxyServerText(server);
    if (server.isEmpty()) return;
    StrStoreW url(client->URL);
    if (isExemptFromSystemProxy(url)) return;
    ProxySetting setting;
    pickProxyForUrl(setting, server, url);
    if (setting.host && setting.host->length > 0 && setting.port >= 0) {
      client->Proxy = setting.host->toU16String();
      std::string digits = std::to_string(setting.port);
      client->ProxyPort.assign(digits.begin(), digits.end());
    }
  } else if (mode & 1) {
    if (!engine->QELGetStringW) return;
    auto text = [&](int32_t id) {
      const char16_t* value = engine->QELGetStringW(handle, id);
      return std::u16string(value ? value : u"");
    };
    client->Proxy = text(kEngineProxyHostKey);
    client->ProxyPort = text(kEngineProxyPortKey);
    client->ProxyUsername = text(kEngineProxyUserKey);
    client->ProxyPassword = text(kEngineProxyPasswordKey);
  }
}

StrStoreW& getUserAgentText(StrStoreW& out, unsigned flags) {
  out.setString(u"");
  if (!(flags & 1)) return out;
  if (flags & 2) {
    out.append(kProductFullName);
  } else {
    out.append(kProductShortName);
    out.append(u" ");
    out.append(kReleaseYear);
  }
  out.append(u" (");
  out.append(kHomePage);
  out.append(u")");
  return out;
}

void setFormPostBody(HttpClient* client, const StrStoreW* body, unsigned flags) {
  if (!client) return;
  client->clearRequestBody();
  if (!body) return;
  client->setRequestBody(utf16ToAnsi(body->view()));
  if (!(flags & 1)) client->ContentTypePost = u"application/x-www-form-urlencoded";
}
