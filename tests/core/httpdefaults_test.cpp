// HTTP defaults: picking a proxy from a system proxy list, the proxy from the engine's settings
// (through a fake engine) and from the environment, the user-agent text and form POST bodies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/httpdefaults.h"

namespace {

// Sets (or unsets, for null) the proxy variables for one test and restores them afterwards.
class ScopedProxyEnvironment {
 public:
  using Values = std::map<std::string, const char*>;
  explicit ScopedProxyEnvironment(const Values& values) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(name);
    }
    for (const auto& [name, value] : values)
      if (value) setenv(name.c_str(), value, 1);
  }
  ~ScopedProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::map<std::string, std::optional<std::string>> saved_;
};

// A fake engine: one configuration handle (7) with a proxy mode and proxy texts.
struct FakeEngine {
  static inline int32_t mode = 0;
  static inline std::map<int32_t, std::u16string> texts;
  static inline int calls = 0;
  static int32_t getInteger(int32_t handle, int32_t id) {
    ++calls;
    return handle == 7 && id == kEngineProxyModeKey ? mode : 0;
  }
  static const char16_t* getString(int32_t handle, int32_t id) {
    ++calls;
    auto it = texts.find(id);
    return handle == 7 && it != texts.end() ? it->second.c_str() : nullptr;
  }
};

class HttpProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.QELGetIntegerEZ = &FakeEngine::getInteger;
    services_.QELGetStringW = &FakeEngine::getString;
    setHttpEngineServices(&services_);
    FakeEngine::mode = 0;
    FakeEngine::calls = 0;
    FakeEngine::texts = {{kEngineProxyHostKey, u"engine.proxy"},
                         {kEngineProxyPortKey, u"3128"},
                         {kEngineProxyUserKey, u"user"},
                         {kEngineProxyPasswordKey, u"secret"}};
  }
  void TearDown() override { setHttpEngineServices(nullptr); }

  // Configures a client for url whose proxy properties start filled, and returns it.
  static std::unique_ptr<HttpClient> configured(const char16_t* url, int handle = 7) {
    auto client = std::make_unique<HttpClient>();
    client->URL = url;
    client->Proxy = u"stale";
    client->ProxyPort = u"1";
    client->ProxyUsername = u"stale";
    client->ProxyPassword = u"stale";
    configureHttpProxy(client.get(), handle);
    return client;
  }

  HttpEngineServices services_;
};

struct PickCase {
  const char16_t* server;
  const char16_t* url;
  bool picked;
  const char16_t* host;  // null: no host string
  int port;
};

TEST(HttpProxyPick, ProxyServerTable) {
  const PickCase cases[] = {
      {u"http=p1:81;https=p2:82;p3:83", u"http://h/", true, u"p1", 81},
      {u"http=p1:81;https=p2:82;p3:83", u"HTTPS://h/", true, u"p2", 82},
      {u"http=p1:81;https=p2:82;p3:83", u"ftp://h/", true, u"p3", 83},
      {u"http=p1:81;https=p2:82;p3:83", u"", true, u"p1", 81},
      {u"http=p1:81;https=p2:82;p3:83", u"mailto:x", false, nullptr, -1},
      {u"https=p2:82;http=p1:81", u"http://h/", true, u"p1", 81},
      {u"http=p1:81", u"https://h/", false, nullptr, -1},
      {u"https=p2:82;;  p3:83 ;", u"http://h/", true, u"p3", 83},
      {u"p1:8080", u"mailto:x", true, u"p1", 8080},
      {u"p1:8080", u"https://h/", true, u"p1", 8080},
      {u"p1", u"http://h/", true, u"p1", -1},
      {u"p1: 42x", u"http://h/", true, u"p1", 42},
      {u"p1:x", u"http://h/", true, u"p1", 0},
      {u":8080", u"http://h/", false, u"", -1},
      {u"http=:81", u"http://h/", false, u"", -1},
      {u"", u"http://h/", false, u"", -1},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(std::string(c.server, c.server + std::char_traits<char16_t>::length(c.server)));
    ProxySetting s;
    EXPECT_EQ(pickProxyForUrl(s, StrStoreW(c.server), StrStoreW(c.url)), c.picked);
    if (c.host) {
      ASSERT_NE(s.host, nullptr);
      EXPECT_EQ(s.host->view(), c.host);
    } else {
      EXPECT_EQ(s.host, nullptr);
    }
    EXPECT_EQ(s.port, c.port);
  }
}

TEST(HttpProxyPick, HostPortAndSchemeEntries) {
  ProxySetting s;
  s.port = 99;
  EXPECT_FALSE(parseHostPort(s, u"http=p1:81"));  // an '=' before the stop: nothing changes
  EXPECT_EQ(s.host, nullptr);
  EXPECT_EQ(s.port, 99);
  EXPECT_TRUE(parseHostPort(s, u"p1;rest"));  // no port: the old one stays
  EXPECT_EQ(s.host->view(), u"p1");
  EXPECT_EQ(s.port, 99);
  EXPECT_TRUE(parseHostPort(s, u"p2:-5"));
  EXPECT_EQ(s.host->view(), u"p2");
  EXPECT_EQ(s.port, -5);

  ProxySetting t;
  StrStoreW list(u"a=1;ftp=f:21; other:9 ");
  EXPECT_TRUE(pickSchemeEntry(t, list, u"FTP"));
  EXPECT_EQ(t.host->view(), u"f");
  EXPECT_TRUE(pickSchemeEntry(t, list, u""));
  EXPECT_EQ(t.host->view(), u"other");
  EXPECT_EQ(t.port, 9);
  EXPECT_FALSE(pickSchemeEntry(t, StrStoreW(u"a=1;b=2"), u""));
}

TEST_F(HttpProxyTest, NullClientAndNoEngine) {
  configureHttpProxy(nullptr, 7);
  setFormPostBody(nullptr, nullptr, 0);
  EXPECT_EQ(FakeEngine::calls, 0);

  // A negative handle empties the proxy without asking the engine.
  auto client = configured(u"http://h/", -1);
  EXPECT_TRUE(client->Proxy.empty());
  EXPECT_TRUE(client->ProxyPort.empty());
  EXPECT_TRUE(client->ProxyUsername.empty());
  EXPECT_TRUE(client->ProxyPassword.empty());
  EXPECT_EQ(FakeEngine::calls, 0);

  setHttpEngineServices(nullptr);
  client = configured(u"http://h/");
  EXPECT_TRUE(client->Proxy.empty());
}

TEST_F(HttpProxyTest, EngineConfiguredProxy) {
  ScopedProxyEnvironment env(ScopedProxyEnvironment::Values{{"http_proxy", "http://env.proxy:8080"}});
  FakeEngine::mode = 1;
  auto client = configured(u"http://h/");
  EXPECT_EQ(client->Proxy, u"engine.proxy");
  EXPECT_EQ(client->ProxyPort, u"3128");
  EXPECT_EQ(client->ProxyUsername, u"user");
  EXPECT_EQ(client->ProxyPassword, u"secret");

  // Texts the engine does not have count as empty.
  FakeEngine::texts.erase(kEngineProxyUserKey);
  FakeEngine::texts.erase(kEngineProxyPasswordKey);
  client = configured(u"http://h/");
  EXPECT_EQ(client->Proxy, u"engine.proxy");
  EXPECT_TRUE(client->ProxyUsername.empty());
  EXPECT_TRUE(client->ProxyPassword.empty());

  FakeEngine::mode = 0;
  client = configured(u"http://h/");
  EXPECT_TRUE(client->Proxy.empty());
  EXPECT_TRUE(client->ProxyPort.empty());
}

struct SystemCase {
  std::map<std::string, const char*> env;
  const char16_t* url;
  const char16_t* proxy;
  const char16_t* port;
};

TEST_F(HttpProxyTest, SystemProxyFromTheEnvironment) {
  const SystemCase cases[] = {
      {{{"http_proxy", "http://p1:81"}, {"https_proxy", "p2:82"}, {"all_proxy", "socks5://u:pw@p3:83/"}},
       u"https://h/x",
       u"p2",
       u"82"},
      {{{"http_proxy", "http://p1:81"}, {"https_proxy", "p2:82"}, {"all_proxy", "p3:83"}}, u"ftp://h/", u"p3", u"83"},
      {{{"http_proxy", "http://p1:81"}, {"https_proxy", "p2:82"}, {"all_proxy", "p3:83"}}, u"mailto:x", u"", u""},
      {{{"HTTP_PROXY", "P1:8080"}}, u"http://h/", u"P1", u"8080"},
      {{{"http_proxy", "lower:1"}, {"HTTP_PROXY", "upper:2"}}, u"http://h/", u"lower", u"1"},
      {{{"all_proxy", "p1:8080"}}, u"gopher://h/", u"p1", u"8080"},
      {{{"http_proxy", "http://p1"}}, u"http://h/", u"p1", u"1080"},
      {{{"https_proxy", "https://p2/"}}, u"https://h/", u"p2", u"443"},
      {{{"http_proxy", "http://[::1]:3128"}}, u"http://h/", u"", u""},
      {{}, u"http://h/", u"", u""},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", "example.org, .local,other:80"}}, u"http://www.example.org/",
       u"",
       u""},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", "example.org"}}, u"http://EXAMPLE.org:81/", u"", u""},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", "example.org"}}, u"http://badexample.org/", u"p1", u"8080"},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", ".local"}}, u"http://a.b.local/", u"", u""},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", "other:80"}}, u"http://other/", u"", u""},
      {{{"all_proxy", "p1:8080"}, {"no_proxy", "[::1]"}}, u"http://[::1]/", u"", u""},
      {{{"all_proxy", "p1:8080"}, {"NO_PROXY", "*"}}, u"http://any/", u"", u""},
  };
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
    ScopedProxyEnvironment env(c.env);
    FakeEngine::mode = 4;
    auto client = configured(c.url);
    EXPECT_EQ(client->Proxy, c.proxy);
    EXPECT_EQ(client->ProxyPort, c.port);
    EXPECT_TRUE(client->ProxyUsername.empty());
    EXPECT_TRUE(client->ProxyPassword.empty());
  }
}

// Bit 4 wins over bit 1: with no system proxy there is no proxy at all.
TEST_F(HttpProxyTest, SystemBitWinsOverEngineBit) {
  {
    ScopedProxyEnvironment env(ScopedProxyEnvironment::Values{{"http_proxy", "sys:8000"}});
    FakeEngine::mode = 5;
    auto client = configured(u"http://h/");
    EXPECT_EQ(client->Proxy, u"sys");
    EXPECT_EQ(client->ProxyPort, u"8000");
    EXPECT_TRUE(client->ProxyUsername.empty());
  }
  ScopedProxyEnvironment none(ScopedProxyEnvironment::Values{});
  auto client = configured(u"http://h/");
  EXPECT_TRUE(client->Proxy.empty());
  EXPECT_TRUE(client->ProxyPort.empty());
}

TEST(HttpUserAgent, Forms) {
  StrStoreW out(u"old");
  EXPECT_TRUE(getUserAgentText(out, 0).isEmpty());
  out.setString(u"old");
  EXPECT_TRUE(getUserAgentText(out, 2).isEmpty());
  std::u16string shortForm = getUserAgentText(out, 1).toU16String();
  std::u16string longForm = getUserAgentText(out, 3).toU16String();
  EXPECT_NE(shortForm, longForm);
  for (const std::u16string& form : {shortForm, longForm}) {
    size_t open = form.find(u" (");
    ASSERT_NE(open, std::u16string::npos);
    EXPECT_GT(open, 0u);
    EXPECT_TRUE(form.substr(open + 2).starts_with(u"https://"));
    EXPECT_EQ(form.back(), u')');
  }
  // The short form carries a release year before the address.
  size_t open = shortForm.find(u" (");
  ASSERT_GE(open, 5u);
  for (size_t k = open - 4; k < open; ++k) EXPECT_TRUE(shortForm[k] >= u'0' && shortForm[k] <= u'9');
}

TEST(HttpFormPost, BodyAndContentType) {
  HttpClient client;
  StrStoreW empty(0, size_t(0));
  setFormPostBody(&client, &empty, 0);
  EXPECT_TRUE(client.hasRequestBody());
  EXPECT_TRUE(client.requestBody().empty());
  EXPECT_EQ(client.ContentTypePost, u"application/x-www-form-urlencoded");

  // Again: the first body is replaced; the text goes out in the ANSI code page, unchanged.
  client.ContentTypePost = u"text/plain";
  StrStoreW body(u"a=\u00e9&b=\u20ac+%20");
  setFormPostBody(&client, &body, 1);
  EXPECT_EQ(client.requestBody(), "a=\xe9&b=\x80+%20");
  EXPECT_EQ(client.ContentTypePost, u"text/plain");

  setFormPostBody(&client, nullptr, 0);
  EXPECT_FALSE(client.hasRequestBody());
  EXPECT_TRUE(client.requestBody().empty());
}

}  // namespace
