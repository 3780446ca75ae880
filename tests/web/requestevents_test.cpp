// The request's HTTP event handlers over a recording client, and the progress window's end rules.
#include "web/requestevents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/editdocument.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"
#include "web/downloadprogresswindow.h"

namespace orvane::test {
namespace {

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

class RecordingLog : public DownloadLog {
 public:
  std::vector<std::string> lines;
  void addLine(std::u16string_view text) override { lines.push_back(narrow(text)); }
  void markDone() override {}
  void finish() override {}
  void forgetRequest() override {}
};

class FakeTarget : public BatchHeaderTarget {
 public:
  uint32_t words[2] = {0, 0};
  std::u16string list;
  bool verbose = true;
  std::vector<std::string> messages;
  int counted = 0, released = 0;
  std::unique_ptr<WebRequest>* owner = nullptr;  // freed at the release when set
  uint32_t& flags() override { return words[0]; }
  uint32_t& flags2() override { return words[1]; }
  std::u16string address() const override { return u"http://t.example/a"; }
  std::u16string followedMediaTypes() const override { return list; }
  bool jobShowsLevel(int level) const override { return level < 3 || verbose; }
  void addJobMessage(int level, std::u16string_view text) override {
    messages.push_back(std::to_string(level) + " " + narrow(text));
  }
  void countAbortedTarget() override { ++counted; }
  void releaseWorkData() override {
    ++released;
    if (owner) owner->reset();
  }
};

class FakeClient : public HttpEventSource {
 public:
  std::u16string line, display, address = u"http://a.example/", next, type;
  std::u16string cookie = u"unset";
  BatchHeaderTarget* target = nullptr;
  int emptied = 0, aborted = 0;
  std::u16string lastResponse() const override { return line; }
  std::u16string lastResponseDisplay() const override { return display; }
  std::u16string url() const override { return address; }
  std::u16string location() const override { return next; }
  std::u16string contentType() const override { return type; }
  void setCookie(std::u16string_view text) override { cookie = std::u16string(text); }
  void emptyReceivedBody() override { ++emptied; }
  BatchHeaderTarget* batchRecord() override { return target; }
  void abort() override { ++aborted; }
};

class RequestEventsTest : public ::testing::Test {
 protected:
  FakeEngine engine;
  RecordingLog log;  // outlives the request that points at it
  WebRequest request;
  RequestEvents events{&request};
  FakeClient client;
};

TEST_F(RequestEventsTest, AWholeExchangeInTimeOrder) {
  request.progressWindow = &log;
  engine.answerText("QELGetCookies", FakeEngine::kAny, u"a=1");
  events.onCommand(&client, u"GET / HTTP/1.1");
  events.onSslHandshakeDone(&client, 0, u"TLSv1.3");
  client.line = u"Set-Cookie: s=secret";
  client.display = u"Set-Cookie: s=[hidden]";
  events.onHeaderData(&client);
  events.onCookie(&client, u"s=secret", u"s=[hidden]");
  client.next = u"http://b.example/";
  events.onLocationChange(&client);
  client.line = u"HTTP/1.1 200 OK";
  client.display = client.line;
  events.onHeaderData(&client);
  events.onCommand(nullptr, u"ignored");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Request> GET / HTTP/1.1", "SslHandshakeErrCode> 0 (0 if no error)",
                           "SslHandshakeRespMsg> TLSv1.3", "Response> Set-Cookie: s=[hidden]", "Cookie> s=[hidden]",
                           "Location> Changing to: http://b.example/", "Response> HTTP/1.1 200 OK"}));
  EXPECT_EQ(narrow(request.sslHandshakeMessage.view()), "TLSv1.3");
  // The redirect emptied the earlier lines and the body; the cookie went to the engine whole.
  ASSERT_EQ(request.responseHeaders.getLineCount(), 1u);
  EXPECT_EQ(narrow(request.responseHeaders.getLine(0)), "HTTP/1.1 200 OK");
  EXPECT_EQ(client.emptied, 1);
  EXPECT_TRUE(request.flags & WebRequest::kRedirected);
  EXPECT_EQ(narrow(request.location.view()), "http://b.example/");
  EXPECT_EQ(engine.callsOf("QELSetCookie").size(), 1u);
  EXPECT_NE(engine.callsOf("QELSetCookie")[0].find("s=secret"), std::string::npos);
  EXPECT_NE(engine.callsOf("QELSetCookie")[0].find("http://a.example/"), std::string::npos);
  EXPECT_EQ(narrow(client.cookie), "a=1");
}

TEST_F(RequestEventsTest, CookiesOffAreLoggedNotStoredAndNotSentAfterARedirect) {
  request.progressWindow = &log;
  request.flags |= WebRequest::kNoCookies;
  engine.answerText("QELGetCookies", FakeEngine::kAny, u"a=1");
  events.onCookie(&client, u"s=secret", u"s=[hidden]");
  client.next = u"http://b.example/";
  events.onLocationChange(&client);
  EXPECT_EQ(log.lines[1], "Note> Cookie not stored because cookies are not enabled.");
  EXPECT_TRUE(engine.callsOf("QELSetCookie").empty());
  EXPECT_EQ(narrow(client.cookie), "");
  EXPECT_THROW(request.takeClientLocation(nullptr), Exception);
}

TEST_F(RequestEventsTest, ContentTypeTable) {
  struct Case {
    std::u16string value;
    std::string mediaType;
  };
  const Case cases[] = {{u" text/html ; charset=utf-8", "text/html"},
                        {u"TEXT/HTML", "TEXT/HTML"},
                        {u"text/plain", "text/plain"},
                        {u"", ""}};
  for (const Case& c : cases) {
    request.setContentType(c.value);
    EXPECT_EQ(request.contentType.view(), c.value);
    ASSERT_NE(request.mediaType, nullptr);
    EXPECT_EQ(narrow(request.mediaTypeText()), c.mediaType);
    EXPECT_EQ(request.mediaType, internMediaType(std::u16string(c.mediaType.begin(), c.mediaType.end())));
  }
}

TEST(BatchHeaderEnd, MediaTypeTable) {
  struct Case {
    std::string what;
    uint32_t flags2;
    std::u16string list, type;
    bool verbose;
    uint32_t flags2After, flagsAfter;
    int aborted, counted, released, messages;
  };
  const std::u16string list = u"text/html,application/xhtml+xml";
  const Case cases[] = {
      {"followed in other case", 0x40, list, u"TEXT/HTML; charset=x", true, 0x140, 0, 0, 0, 0, 0},
      {"image aborted", 0x40, list, u"image/png", true, 0x40 | 0x80 | 0x200, 0x20, 1, 1, 1, 1},
      {"quiet job logs nothing", 0x40, list, u"image/png", false, 0x40 | 0x80 | 0x200, 0x20, 1, 1, 1, 0},
      {"second abort", 0x40 | 0x200, list, u"image/png", true, 0x40 | 0x80 | 0x200, 0, 1, 0, 0, 1},
      {"not a link source", 0, list, u"image/png", true, 0, 0, 0, 0, 0, 0},
      {"empty media type", 0x40, list, u"", true, 0x40 | 0x80 | 0x200, 0x20, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.words[1] = c.flags2;
    target.list = c.list;
    target.verbose = c.verbose;
    WebRequest request;
    RequestEvents events(&request);
    FakeClient client;
    client.type = c.type;
    client.target = &target;
    events.onBatchHeaderEnd(&client);
    EXPECT_EQ(target.words[1], c.flags2After) << c.what;
    EXPECT_EQ(target.words[0], c.flagsAfter) << c.what;
    EXPECT_EQ(client.aborted, c.aborted) << c.what;
    EXPECT_EQ(target.counted, c.counted) << c.what;
    EXPECT_EQ(target.released, c.released) << c.what;
    EXPECT_EQ(int(target.messages.size()), c.messages) << c.what;
  }
  FakeTarget target;
  target.words[1] = 0x40;
  target.list = list;
  FakeClient client;
  client.type = u"image/png";
  client.target = &target;
  WebRequest request;
  RequestEvents events(&request);
  events.onBatchHeaderEnd(&client);
  EXPECT_EQ(target.messages[0], "3 Cannot follow Internet media type (MIME type) \"image/png\" so aborting request "
                                "for \"http://t.example/a\".");
  // Without a batch record.
  client.target = nullptr;
  EXPECT_THROW(events.onBatchHeaderEnd(&client), Exception);
}

TEST(BatchHeaderEnd, TheReleaseMayFreeTheBoundRequest) {
  auto request = std::make_unique<WebRequest>();
  FakeTarget target;
  target.words[1] = 0x40;
  target.list = u"text/html";
  target.owner = &request;
  FakeClient client;
  client.type = u"image/png";
  client.target = &target;
  RequestEvents events(request.get());
  events.onBatchHeaderEnd(&client);  // AddressSanitizer would see a later use
  EXPECT_EQ(request, nullptr);
  EXPECT_EQ(client.aborted, 1);
}

TEST(MediaTypeList, Membership) {
  EXPECT_TRUE(mediaTypeInList(u"TEXT/HTML", u"text/html,application/xhtml+xml"));
  EXPECT_TRUE(mediaTypeInList(u"application/xhtml+xml", u"text/html, application/xhtml+xml"));
  EXPECT_FALSE(mediaTypeInList(u"", u"text/html,,"));
  EXPECT_FALSE(mediaTypeInList(u"text/htm", u"text/html"));
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg = std::make_unique<ScopedXdgHome>();
    qtApp();
    app = makeSettingsApplication();
    settings = appSettings();
  }
  void TearDown() override {
    app.reset();
    xdg.reset();
  }
  std::unique_ptr<ScopedXdgHome> xdg;
  std::unique_ptr<EditorApplication> app;
  EditorSettings* settings = nullptr;
};

TEST_F(ProgressWindowTest, MarkDoneTwiceAndTheFinishTable) {
  {
    auto* form = new DownloadProgressWindow(nullptr);
    form->MainLabel->setText(QStringLiteral("Opening"));
    form->show();
    form->markDone();
    form->markDone();
    EXPECT_EQ(form->MainLabel->text().toStdString(), "Opening DONE");
    EXPECT_TRUE(form->CloseBtn->isEnabled());
    EXPECT_FALSE(form->CancelBtn->isEnabled());
    EXPECT_TRUE(form->ProgressEditDocument->readOnly());
    delete form;
  }
  struct Case {
    bool closeWhenDone;
    int result;
    bool waits;
    bool closes;
  };
  const Case cases[] = {{false, 0, false, false}, {true, 0, false, true}, {true, -1, false, false},
                        {false, 0, true, true},   {false, -1, true, false}};
  for (const Case& c : cases) {
    if (c.closeWhenDone)
      settings->Flags4 |= 0x8;
    else
      settings->Flags4 &= ~0x8u;
    WebRequest request;
    request.result = c.result;
    request.downloadFlags = c.waits ? WebRequest::kRequestWaitUntilDone : 0;
    QPointer<DownloadProgressWindow> form = new DownloadProgressWindow(nullptr);
    form->setRequest(&request);
    form->show();
    form->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.isNull(), c.closes) << c.closeWhenDone << " " << c.result << " " << c.waits;
    if (form) delete form;
    EXPECT_EQ(request.progressWindow, nullptr);
  }
  settings->Flags4 &= ~0x8u;
}

TEST_F(ProgressWindowTest, CancelAbortsAndTheKeepOnTopBoxLeavesTheSetting) {
  const uint32_t before = settings->Flags4;
  auto* form = new DownloadProgressWindow(nullptr);
  form->show();
  form->KeepOnTopCheckBox->click();
  EXPECT_EQ(settings->Flags4, before);
  form->CancelBtnClick();  // no request: only the buttons
  EXPECT_FALSE(form->CancelBtn->isEnabled());
  delete form;
}

}  // namespace
}  // namespace orvane::test
