#include "document/webrequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "core/httpdefaults.h"
#include "core/qznodeclassw.h"
#include "core/textencodings.h"

namespace {

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::u16string wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string defaultAgent() {
  StrStoreW text(0, size_t(0));
  getUserAgentText(text, 1);
  return text.toU16String();
}

// A client that records what the record asks of it, and whether it is gone.
class RecordingClient : public RequestHttpClient {
 public:
  explicit RecordingClient(std::vector<std::string>* calls) : calls_(calls) {}
  ~RecordingClient() override { calls_->push_back("destroyed"); }
  bool ready() const override { return true; }
  void abort() override { calls_->push_back("abort"); }

 private:
  std::vector<std::string>* calls_;
};

class NullLog : public DownloadLog {
 public:
  void addLine(std::u16string_view) override {}
  void markDone() override {}
  void finish() override {}
  void forgetRequest() override {}
};

std::vector<std::string> lines(FileStoreW& store) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < store.getLineCount(); ++i) {
    const char16_t* line = store.getLine(i);
    out.push_back(narrow(line ? std::u16string_view(line) : std::u16string_view()));
  }
  return out;
}

FileStoreW linesOf(const std::vector<std::string>& texts) {
  FileStoreW store;
  for (const std::string& text : texts) store.addText(wide(text).c_str(), FileStoreW::kAddStartNewLine);
  return store;
}

TEST(RequestOptions, ANewRecordHasEmptyFieldsAndTheDefaultAgent) {
  WebRequest record;
  EXPECT_TRUE(record.url.isEmpty() && record.acceptLanguage.isEmpty() && record.referer.isEmpty());
  EXPECT_TRUE(record.location.isEmpty() && record.contentType.isEmpty() && record.responseCharset.isEmpty());
  EXPECT_EQ(record.flags, 0u);
  EXPECT_EQ(record.downloadFlags, 0u);
  EXPECT_EQ(record.result, 0);
  EXPECT_EQ(record.credentials, nullptr);
  EXPECT_EQ(record.sendStream, nullptr);
  EXPECT_EQ(record.mediaType, nullptr);
  EXPECT_EQ(record.httpClient, nullptr);
  EXPECT_EQ(record.progressWindow, nullptr);
  EXPECT_EQ(record.responseHeaders.getLineCount(), 0u);
  EXPECT_EQ(record.agentText(), defaultAgent());
  EXPECT_FALSE(defaultAgent().empty());
  EXPECT_TRUE(record.userName().isEmpty() && record.password().isEmpty());
  EXPECT_EQ(&record.userName(), &emptyStaticText);
}

TEST(RequestOptions, AssignCopiesTheRequestButNoClientWindowOrResponseLines) {
  WebRequest source;
  source.setUrl(u"https://a.example/x");
  source.acceptLanguage.setString(u"de");
  source.setUserAgent(u"Agent/1");
  source.setCredentials(u"ann", u"pw");
  source.setSendStream(u"a=1");
  source.contentType.setString(u"text/html; charset=utf-8");
  source.mediaType = internMediaType(u"text/html");
  source.responseCharset.setString(u"utf-8");
  source.responseHeaders.addText(u"Server: x");
  source.location.setString(u"https://b.example/");
  source.sslHandshakeMessage.setString(u"TLSv1.3");
  source.receivedStream = std::make_unique<MemoryStream>();
  source.receivedStream->write("body", 4);
  source.downloadFlags = 9;
  source.result = -1;

  // Onto itself: nothing changes.
  source.assign(source);
  EXPECT_EQ(source.url.view(), u"https://a.example/x");
  EXPECT_EQ(source.receivedStream->size(), 4u);

  std::vector<std::string> calls;
  NullLog log;
  WebRequest target;
  target.httpClient = std::make_unique<RecordingClient>(&calls);
  target.progressWindow = &log;
  target.responseCharset.setString(u"iso-8859-1");
  target.assign(source);
  EXPECT_EQ(calls, std::vector<std::string>{"destroyed"});
  EXPECT_EQ(target.httpClient, nullptr);
  EXPECT_EQ(target.progressWindow, nullptr);
  EXPECT_EQ(target.url.view(), u"https://a.example/x");
  EXPECT_EQ(target.acceptLanguage.view(), u"de");
  EXPECT_EQ(target.agent, source.agent);
  EXPECT_EQ(target.mediaType, source.mediaType);
  EXPECT_EQ(target.contentType.view(), source.contentType.view());
  EXPECT_EQ(target.userName().view(), u"ann");
  EXPECT_NE(target.credentials.get(), source.credentials.get());
  ASSERT_NE(target.sendStream, nullptr);
  EXPECT_EQ(target.sendStream->view(), u"a=1");
  EXPECT_EQ(target.location.view(), u"https://b.example/");
  EXPECT_EQ(target.downloadFlags, 9u);
  EXPECT_EQ(target.result, -1);
  ASSERT_NE(target.receivedStream, nullptr);
  EXPECT_NE(target.receivedStream.get(), source.receivedStream.get());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.receivedStream->memory()), 4), "body");
  // Not copied: charset, header lines, handshake text.
  EXPECT_EQ(target.responseCharset.view(), u"iso-8859-1");
  EXPECT_EQ(target.responseHeaders.getLineCount(), 0u);
  EXPECT_TRUE(target.sslHandshakeMessage.isEmpty());

  // A source without body or send text takes them away.
  WebRequest bare;
  target.assign(bare);
  EXPECT_EQ(target.receivedStream, nullptr);
  EXPECT_EQ(target.sendStream, nullptr);
  EXPECT_TRUE(target.userName().isEmpty());
}

TEST(RequestOptions, CopySelectedTable) {
  WebRequest redirected;
  redirected.url.setString(u"http://page.example/a");
  redirected.location.setString(u"http://page.example/b");
  redirected.flags = WebRequest::kRedirected | WebRequest::kNoCookies | WebRequest::kHttp10;
  redirected.setUserAgent(u"Crawler/2");
  redirected.acceptLanguage.setString(u"fr");
  redirected.setCredentials(u"u", u"p");
  redirected.flags &= ~WebRequest::kHasCredentials;
  WebRequest plain;
  plain.url.setString(u"http://page.example/plain");
  plain.location.setString(u"http://ignored.example/");  // not redirected: the address counts

  struct Case {
    const WebRequest* source;
    unsigned selection;
    std::u16string agent, language, referer;
    uint32_t flags;
    bool credentials;
  };
  const std::u16string fallback = defaultAgent();
  const Case cases[] = {
      {&redirected, 1, u"Crawler/2", u"fr", u"old", 0x40 | 0x1 | 0x8 | 0x4, true},
      {nullptr, 1, fallback, u"", u"old", 0x40 | 0x1 | 0x4, true},
      {&redirected, 2, u"Mine/1", u"en", u"old", 0x40 | 0x1 | 0x4, true},
      {nullptr, 2, u"Mine/1", u"en", u"old", 0x40 | 0x4, false},
      {&redirected, 4, u"Mine/1", u"en", u"http://page.example/b", 0x40 | 0x1 | 0x4, true},
      {&plain, 4, u"Mine/1", u"en", u"http://page.example/plain", 0x40 | 0x1 | 0x4, true},
      {nullptr, 4, u"Mine/1", u"en", u"", 0x40 | 0x1 | 0x4, true},
      {&redirected, 5, u"Crawler/2", u"fr", u"http://page.example/b", 0x40 | 0x1 | 0x8 | 0x4, true},
      {nullptr, 5, fallback, u"", u"", 0x40 | 0x1 | 0x4, true},
  };
  for (const Case& c : cases) {
    WebRequest target;
    target.setUserAgent(u"Mine/1");
    target.acceptLanguage.setString(u"en");
    target.referer.setString(u"old");
    target.setCredentials(u"me", u"mine");
    target.flags = 0x40 | 0x1 | 0x4;
    target.mediaType = internMediaType(u"text/css");
    target.copySelected(c.source, c.selection);
    const std::string what = "selection " + std::to_string(c.selection) + (c.source ? " with source" : " none");
    EXPECT_EQ(target.agentText(), c.agent) << what;
    EXPECT_EQ(target.acceptLanguage.view(), c.language) << what;
    EXPECT_EQ(target.referer.view(), c.referer) << what;
    EXPECT_EQ(target.flags, c.flags) << what;
    EXPECT_EQ(target.credentials != nullptr, c.credentials) << what;
    if (c.selection & 1) EXPECT_EQ(target.mediaType, nullptr) << what;
    if ((c.selection & 2) && c.source) EXPECT_EQ(target.userName().view(), u"u") << what;
  }
}

TEST(RequestOptions, SendTextAndListTextOrNone) {
  struct Case {
    const char16_t* text;  // null: none
    bool present;
  };
  const Case cases[] = {{u"(none)", false}, {u"", true}, {u"(None)", true}, {u"a=1", true}, {nullptr, false}};
  for (const Case& c : cases) {
    WebRequest viaText;
    WebRequest viaList;
    viaText.setSendStream(u"old");
    viaList.setSendStream(u"old");
    if (c.text) viaText.setSendStream(c.text);
    StrStoreW text(c.text ? c.text : u"");
    listTextOrNone(&viaList, c.text ? &text : nullptr);
    const std::string what = c.text ? narrow(c.text) : "<none>";
    EXPECT_EQ(viaList.sendStream != nullptr, c.present) << what;
    if (c.text) {
      EXPECT_EQ(viaText.sendStream != nullptr, c.present) << what;
      if (c.present) EXPECT_EQ(viaText.sendStream->view(), std::u16string_view(c.text)) << what;
    }
  }
}

TEST(RequestOptions, ClearKeepsTheRequestAndAbortAsksTheClient) {
  std::vector<std::string> calls;  // outlives the record and its client
  WebRequest record;
  record.setUrl(u"http://a.example/");
  record.setCredentials(u"u", u"p");
  record.setSendStream(u"x");
  record.flags |= WebRequest::kRedirected | WebRequest::kHttp10;
  record.location.setString(u"http://b.example/");
  record.currentUrl.setString(u"http://a.example/");
  record.contentType.setString(u"text/html");
  record.responseCharset.setString(u"utf-8");
  record.mediaType = internMediaType(u"text/html");
  record.clear();
  EXPECT_EQ(record.flags, WebRequest::kHasCredentials | WebRequest::kHttp10);
  EXPECT_TRUE(record.location.isEmpty() && record.currentUrl.isEmpty() && record.contentType.isEmpty());
  EXPECT_TRUE(record.responseCharset.isEmpty());
  EXPECT_EQ(record.mediaType, nullptr);
  EXPECT_EQ(record.url.view(), u"http://a.example/");
  EXPECT_EQ(record.password().view(), u"p");
  EXPECT_NE(record.sendStream, nullptr);

  record.abortRequest();  // no client: nothing
  EXPECT_EQ(record.downloadFlags, 0u);
  record.httpClient = std::make_unique<RecordingClient>(&calls);
  record.abortRequest();
  EXPECT_EQ(record.downloadFlags, WebRequest::kDownloadAborted);
  EXPECT_EQ(calls, std::vector<std::string>{"abort"});  // asked, not destroyed
}

TEST(RequestOptions, UserNameAndPasswordMakeARecordOnlyForADifferentText) {
  WebRequest record;
  record.setUserName(u"");
  EXPECT_EQ(record.credentials, nullptr);
  record.setPassword(u"s");
  ASSERT_NE(record.credentials, nullptr);
  EXPECT_EQ(record.password().view(), u"s");
  EXPECT_TRUE(record.userName().isEmpty());
  EXPECT_EQ(record.flags & WebRequest::kHasCredentials, 0u);
}

TEST(RequestOptions, EightThreadsInternOneAgentAndOneMediaType) {
  const std::u16string agent = u"Threads/" + wide(std::to_string(reinterpret_cast<uintptr_t>(&agent)));
  std::vector<std::unique_ptr<WebRequest>> records(8);
  std::vector<std::thread> threads;
  for (auto& record : records) {
    record = std::make_unique<WebRequest>();
    WebRequest* r = record.get();
    threads.emplace_back([r, &agent] {
      for (int i = 0; i < 200; ++i) {
        r->setUserAgent(agent);
        r->mediaType = internMediaType(u"application/x-threads");
      }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& record : records) {
    EXPECT_EQ(record->agent, records[0]->agent);
    EXPECT_EQ(record->mediaType, records[0]->mediaType);
  }
  EXPECT_EQ(internAgentText(agent), records[0]->agent);
  EXPECT_EQ(records[0]->agentText(), agent);
}

TEST(RequestOptionsBlock, TheDefaultRecordWritesFourLinesAndReadsBackEqual) {
  WebRequest record;
  FileStoreW store;
  writeFIECBlock(&record, store);
  EXPECT_EQ(lines(store), (std::vector<std::string>{"<FIEC>", "VERSION=2", "FLAGS=0", "</FIEC>"}));
  unsigned next = 99;
  auto back = readFIECBlock(store, 1, &next);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(back->agent, record.agent);
  EXPECT_EQ(back->flags, 0u);
}

TEST(RequestOptionsBlock, RoundTripTable) {
  struct Case {
    std::string what;
    std::function<void(WebRequest&)> fill;
    std::vector<std::string> written;  // lines between VERSION= and </FIEC>
    std::function<void(const WebRequest&)> check;
  };
  std::string upperAgent = narrow(defaultAgent());
  for (char& c : upperAgent) c = char(std::toupper(static_cast<unsigned char>(c)));
  StrStoreW scrambledUser(0, size_t(0));
  scrambleTextW(StrStoreW(u"ann-user"), scrambledUser);
  const std::string user = narrow(scrambledUser.view());
  StrStoreW scrambledPassword(0, size_t(0));
  scrambleTextW(StrStoreW(u"pw-secret"), scrambledPassword);
  const std::string password = narrow(scrambledPassword.view());
  const std::vector<Case> cases = {
      {"empty agent", [](WebRequest& r) { r.setUserAgent(u""); }, {"FLAGS=0"},
       [](const WebRequest& r) { EXPECT_EQ(r.agentText(), defaultAgent()); }},
      {"agent in other case", [&](WebRequest& r) { r.setUserAgent(wide(upperAgent)); }, {"FLAGS=0"},
       [](const WebRequest& r) { EXPECT_EQ(r.agentText(), defaultAgent()); }},
      {"own agent", [](WebRequest& r) { r.setUserAgent(u"Own/1"); }, {"AGENT=Own/1", "FLAGS=0"},
       [](const WebRequest& r) { EXPECT_EQ(r.agentText(), u"Own/1"); }},
      {"password without 0x1", [](WebRequest& r) { r.setCredentials(u"ann-user", u"pw-secret"); r.flags = 0; },
       {"FLAGS=0", "USERNAME=" + user},
       [](const WebRequest& r) {
         EXPECT_EQ(r.userName().view(), u"ann-user");
         EXPECT_TRUE(r.password().isEmpty());
       }},
      {"password with 0x1", [](WebRequest& r) { r.setCredentials(u"ann-user", u"pw-secret"); },
       {"FLAGS=1", "PASSWORD=" + password, "USERNAME=" + user},
       [](const WebRequest& r) { EXPECT_EQ(r.password().view(), u"pw-secret"); }},
      {"empty present body", [](WebRequest& r) { r.setSendStream(u""); }, {"SENDSTREAM=", "FLAGS=0"},
       [](const WebRequest& r) {
         ASSERT_NE(r.sendStream, nullptr);
         EXPECT_TRUE(r.sendStream->isEmpty());
       }},
      {"language, address, flags",
       [](WebRequest& r) {
         r.acceptLanguage.setString(u"en-us, en");
         r.url.setString(u"http://a.example/?q=1");
         r.flags = 0x1C;
       },
       {"ACCEPTLANGUAGE=en-us, en", "FLAGS=28", "URL=http://a.example/?q=1"},
       [](const WebRequest& r) {
         EXPECT_EQ(r.acceptLanguage.view(), u"en-us, en");
         EXPECT_EQ(r.url.view(), u"http://a.example/?q=1");
         EXPECT_EQ(r.flags, 0x1Cu);
       }},
  };
  for (const Case& c : cases) {
    WebRequest record;
    c.fill(record);
    FileStoreW store;
    writeFIECBlock(&record, store);
    std::vector<std::string> written = lines(store);
    ASSERT_GE(written.size(), 3u) << c.what;
    EXPECT_EQ(written.front(), "<FIEC>");
    EXPECT_EQ(written[1], "VERSION=2");
    EXPECT_EQ(written.back(), "</FIEC>");
    std::vector<std::string> middle(written.begin() + 2, written.end() - 1);
    ASSERT_EQ(middle.size(), c.written.size()) << c.what;
    // Credentials are scrambled with a salt: their keys are compared, and they never hold the text.
    auto keyed = [](std::vector<std::string> lines) {
      for (std::string& line : lines)
        if (line.rfind("USERNAME=", 0) == 0 || line.rfind("PASSWORD=", 0) == 0) {
          EXPECT_EQ(line.find("ann-user"), std::string::npos);
          EXPECT_EQ(line.find("pw-secret"), std::string::npos);
          line = line.substr(0, line.find('=') + 1);
        }
      return lines;
    };
    EXPECT_EQ(keyed(middle), keyed(c.written)) << c.what;
    EXPECT_EQ(narrow(store.getLine(2) ? store.getLine(2) : u"").find("pw-secret"), std::string::npos) << c.what;
    auto back = readFIECBlock(store, 1, nullptr);
    ASSERT_NE(back, nullptr) << c.what;
    c.check(*back);
  }
}

TEST(RequestOptionsBlock, ReaderTable) {
  struct Case {
    std::string what;
    std::vector<std::string> block;  // the lines after "<FIEC>"
    bool found;
    std::u16string user, password, url;
    uint32_t flags;
    unsigned next;
  };
  StrStoreW scrambled(0, size_t(0));
  scrambleTextW(StrStoreW(u"ann"), scrambled);
  const std::string s = narrow(scrambled.view());
  const std::vector<Case> cases = {
      {"older block, plain credentials", {"USERNAME=bob", "PASSWORD=pw", "FLAGS=1", "</FIEC>"}, true, u"bob", u"pw",
       u"", 1, 5},
      {"low version, plain credentials", {"VERSION=1", "USERNAME=bob", "</FIEC>"}, true, u"bob", u"", u"", 0, 4},
      {"version after the credentials", {"USERNAME=" + s, "VERSION=2", "</FIEC>"}, true, wide(s), u"", u"", 0, 4},
      {"version 2 unscrambles", {"VERSION=2", "USERNAME=" + s, "</FIEC>"}, true, u"ann", u"", u"", 0, 4},
      {"repeated keys: the last wins", {"URL=http://a/", "URL=http://b/", "FLAGS=3", "FLAGS=x", "</FIEC>"}, true,
       u"", u"", u"http://b/", 0, 6},
      {"unknown keys and lower-case keys skipped", {"COLOR=red", "url=http://x/", "", "</FIEC>"}, true, u"", u"",
       u"", 0, 5},
      {"end tag with more after it", {"URL=http://c/", "</FIEC>x", "URL=http://d/"}, true, u"", u"", u"http://c/",
       0, 3},
      {"flags with blanks and sign", {"FLAGS=  +17", "</FIEC>"}, true, u"", u"", u"", 17, 3},
      {"no end tag", {"URL=http://e/", "FLAGS=1"}, false, u"", u"", u"", 0, 77},
  };
  for (const Case& c : cases) {
    std::vector<std::string> all{"<FIEC>"};
    all.insert(all.end(), c.block.begin(), c.block.end());
    FileStoreW store = linesOf(all);
    unsigned next = 77;
    auto record = readFIECBlock(store, 1, &next);
    ASSERT_EQ(record != nullptr, c.found) << c.what;
    EXPECT_EQ(next, c.next) << c.what;
    if (!record) continue;
    EXPECT_EQ(record->userName().view(), c.user) << c.what;
    EXPECT_EQ(record->password().view(), c.password) << c.what;
    EXPECT_EQ(record->url.view(), c.url) << c.what;
    EXPECT_EQ(record->flags, c.flags) << c.what;
  }
}

TEST(RequestOptionsBlock, LineBreaksInValuesCannotAddKeysOrTargets) {
  WebRequest record;
  record.url.setString(u"http://good.example/\r\n</FIEC>\r\nURL=http://evil.example/");
  record.setSendStream(u"a=1\r\n</FIEC>\nURL=http://evil.example/");
  record.acceptLanguage.setString(u"en\nFLAGS=9");
  FileStoreW store;
  store.addText(u"TARGET=one");
  writeFIECBlock(&record, store);
  store.addText(u"TARGET=two", FileStoreW::kAddStartNewLine);
  std::vector<std::string> written = lines(store);
  EXPECT_EQ(std::count(written.begin(), written.end(), "</FIEC>"), 1);
  for (const std::string& line : written) EXPECT_EQ(line.rfind("URL=http://evil", 0), std::string::npos) << line;
  unsigned next = 0;
  auto back = readFIECBlock(store, 2, &next);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->url.view(), u"http://good.example/</FIEC>URL=http://evil.example/");
  EXPECT_EQ(back->sendStream->view(), u"a=1%0D%0A</FIEC>%0AURL=http://evil.example/");
  EXPECT_EQ(back->acceptLanguage.view(), u"enFLAGS=9");
  EXPECT_EQ(back->flags, 0u);
  ASSERT_LT(next, store.getLineCount());
  EXPECT_EQ(narrow(store.getLine(next)), "TARGET=two");
}

std::vector<std::string> attributeNames(const QZNodeClassW& node) {
  std::vector<std::string> names;
  for (int i = 1;; ++i) {
    StrStoreW name(0, size_t(0));
    if (node.getAttributeQuoted(name, 2, i, 0) != 0) break;
    names.push_back(narrow(name.view()));
  }
  return names;
}

TEST(RequestOptionsNode, AttributesInOrderRemovedWhenTheirConditionFailsAndReadBack) {
  WebRequest record;
  record.setUserAgent(u"Own/1");
  record.acceptLanguage.setString(u"de");
  record.setCredentials(u"ann", u"pw-secret");
  record.setSendStream(u"");
  record.url.setString(u"http://a.example/\r\nx");
  QZNodeClassW node;
  node.addChildElement(nullptr, 0);
  QZNodeClassW* element = node.addChildElement(u"fiec", 0);
  element->setAttributeValue(u"other", u"kept", 1);
  record.saveToNode(element);
  EXPECT_EQ(attributeNames(*element),
            (std::vector<std::string>{"other", "flags", "agent", "acceptlanguage", "password", "sendstream", "url",
                                      "username"}));
  EXPECT_EQ(narrow(element->getAttributeValue(u"password", 8)->view()).find("pw-secret"), std::string::npos);
  auto back = WebRequest::LoadFromNode(element);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->agentText(), u"Own/1");
  EXPECT_EQ(back->acceptLanguage.view(), u"de");
  EXPECT_EQ(back->userName().view(), u"ann");
  EXPECT_EQ(back->password().view(), u"pw-secret");
  ASSERT_NE(back->sendStream, nullptr);
  EXPECT_TRUE(back->sendStream->isEmpty());
  EXPECT_EQ(back->url.view(), u"http://a.example/\r\nx");  // the node form keeps values whole
  EXPECT_EQ(back->flags, 1u);

  WebRequest fresh;
  fresh.saveToNode(element);
  EXPECT_EQ(attributeNames(*element), (std::vector<std::string>{"other", "flags"}));
  EXPECT_EQ(WebRequest::LoadFromNode(nullptr), nullptr);
}

TEST(RequestOptionsNode, MissingOrEmptyFlagsReadAsZeroAndNoneBodyIsAGet) {
  QZNodeClassW node;
  QZNodeClassW* element = node.addChildElement(u"fiec", 0);
  element->setAttributeValue(u"sendstream", u"(none)", 1);
  auto missing = WebRequest::LoadFromNode(element);
  EXPECT_EQ(missing->flags, 0u);
  EXPECT_EQ(missing->sendStream, nullptr);
  element->setAttributeValue(u"flags", u"", 1);
  EXPECT_EQ(WebRequest::LoadFromNode(element)->flags, 0u);
  element->setAttributeValue(u"flags", u"12", 1);
  EXPECT_EQ(WebRequest::LoadFromNode(element)->flags, 12u);
}

}  // namespace
