// HTTP defaults shared by every request of the program: which proxy a request goes through (the
// validator engine's proxy setting, or the user's system proxy), the user-agent text, and the body
// of a form POST. Callers apply them to their own HTTP client before a request starts.
//
// The system proxy of the current user is read anew at every call from the environment:
// http_proxy, https_proxy and all_proxy (lower case first, then upper case) and no_proxy. They
// are brought into the form of a system proxy list, "http=host:port;https=host:port;host:port"
// (all_proxy being the entry for every other scheme), from which the proxy for the request's
// address is picked. A variable's scheme, user information and path are dropped; without a port
// it names port 1080 (443 for an https:// proxy), as libcurl reads it; a bracketed IPv6 proxy
// address cannot be written in the list form and is not used. no_proxy lists host names
// or domain suffixes, separated by commas, that go without a proxy ("*": every host).
//
// The engine's proxy mode and texts come through the calls the engine binding installs with
// setHttpEngineServices; until it does, the engine counts as unavailable (no proxy).
#pragma once

#include <cstdint>

#include "core/strstorew.h"
#include "platform/httpclient.h"

// The proxy chosen for one request.
struct ProxySetting {
  StrStoreW* host = nullptr;  // owned; null until a text was parsed
  int32_t port = -1;          // -1: the text gave no port

  ProxySetting() = default;
  ProxySetting(const ProxySetting&) = delete;
  ProxySetting& operator=(const ProxySetting&) = delete;
  ~ProxySetting() { delete host; }
};

// The two entry points of the validator engine that the proxy setting reads, as the engine
// binding resolves them. The engine's texts stay valid while its handle is open; they are copied
// at once.
struct HttpEngineServices {
  int32_t (*QELGetIntegerEZ)(int32_t handle, int32_t id) = nullptr;
  const char16_t* (*QELGetStringW)(int32_t handle, int32_t id) = nullptr;
};
// Installs the engine's calls (the object must outlive their use); null uninstalls them.
void setHttpEngineServices(const HttpEngineServices* services);
const HttpEngineServices* httpEngineServices();

// Keys of the engine configuration read here.
constexpr int32_t kEngineProxyModeKey = 4003;  // bit 4: system proxy; bit 1: the engine's own proxy
constexpr int32_t kEngineProxyHostKey = 7002;
constexpr int32_t kEngineProxyPortKey = 7003;
constexpr int32_t kEngineProxyUserKey = 7006;
constexpr int32_t kEngineProxyPasswordKey = 7007;

// Sets the client's proxy for its URL from the engine configuration handle (negative: none).
// The client's proxy properties are emptied first; a null client is accepted.
void configureHttpProxy(HttpClient* client, int handle);

// The proxy for url from a system proxy list; true when a host was chosen.
bool pickProxyForUrl(ProxySetting& out, const StrStoreW& proxyServer, const StrStoreW& url);
// The entry of the list for scheme ("http", "https", "ftp", or empty for the entry without one).
bool pickSchemeEntry(ProxySetting& out, const StrStoreW& proxyServer, const char16_t* scheme);
// Reads "host[:port]" up to the first ':' or ';' or the end; false for an empty host or when an
// '=' comes first (out unchanged then).
bool parseHostPort(ProxySetting& out, const char16_t* text);

// The system proxy list built from the environment (empty when no proxy variable is set).
StrStoreW& systemProxyServerText(StrStoreW& out);
// Whether no_proxy exempts the host of url from the system proxy.
bool isExemptFromSystemProxy(const StrStoreW& url);

// The user-agent text. Flags: 1 makes a text at all (without it out stays empty); 2 with 1 the
// long form, "<full product name> (<home page>)"; 1 alone the short form, "<short name> <release
// year> (<home page>)".
StrStoreW& getUserAgentText(StrStoreW& out, unsigned flags);

// Replaces the client's request body by body in the system ANSI code page (null: no body), and
// unless flags has bit 1 sets its POST content type to "application/x-www-form-urlencoded". A
// null client is accepted.
void setFormPostBody(HttpClient* client, const StrStoreW* body, unsigned flags);
