// More of the editor's download of a web address through the real main window: https against the
// fixture server's certificates and against a server that speaks no TLS, the proxy line, the user
// name and password kept from another origin, a status line without reason or charset, the 404 box
// as drawn, and the reload and second-start command line that download through the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "core/httpdefaults.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "platform/sslcontext.h"
#include "tests/support/screenshot.h"
#include "tests/web/webserversuite.h"
#include "web/downloadprogresswindow.h"
#include "web/webdownload.h"

namespace orvane::test {
namespace {

// Draws each box as the program's task dialog and saves it under the name given.
class DrawingPresenter : public MessageBoxPresenter {
 public:
  explicit DrawingPresenter(std::string name) : name_(std::move(name)) { setMessageBoxPresenter(this); }
  ~DrawingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    instructions.push_back(instruction ? instruction : u"");
    QWidget* parent = request && request->useOwnerWindow ? request->ownerWindow : owner;
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), parent, request);
    shot = saveScreenshot(&dialog, name_);
    return mb::kIdOk;
  }
  std::vector<std::u16string> instructions;
  std::filesystem::path shot;

 private:
  std::string name_;
};

class WebDownloadEdges : public WebServerWindowSuite {
 protected:
  static void SetUpTestSuite() {
    WebServerWindowSuite::SetUpTestSuite();
    secureFolder = new TempDir;
    secure = new FixtureServer(secureFolder->path() / "requests.log", secureFolder->path());
  }
  static void TearDownTestSuite() {
    delete secure;
    secure = nullptr;
    delete secureFolder;
    secureFolder = nullptr;
    WebServerWindowSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(server->running());
    boxes.reset();
    started->engine->clearCalls();
    started->engine->forgetAnswers("QELGetInteger5EZW", 25013);
    started->engine->answer("QELGetInteger5EZW", 25013, 0);
    // An error status is held for a while against later texts: each test reads its own.
    StatusText::resetHoldForTesting();
  }
  void TearDown() override { closeProgressWindows(); }

  std::unique_ptr<WebRequest> request(const std::u16string& url, uint32_t downloadFlags = 0) {
    auto r = std::make_unique<WebRequest>();
    r->setUrl(url);
    r->downloadFile.setString((folder->path() / ("edge-" + std::to_string(++files))).u16string().c_str());
    r->downloadFlags = downloadFlags;
    return r;
  }
  int run(WebRequest* r) {
    const int started = downloadWebDocument(r);
    if (started < 0) return started;
    EXPECT_TRUE(QTest::qWaitFor([r] { return (r->downloadFlags & WebRequest::kRequestDone) != 0; }, 20000));
    QCoreApplication::processEvents();
    return r->result;
  }
  std::string statusBarText() const { return window->StatusTextStatusBarLabel->text().toStdString(); }

  static inline TempDir* secureFolder = nullptr;
  static inline FixtureServer* secure = nullptr;
  static inline int files = 0;
  ScriptedPresenter boxes;
};

TEST_F(WebDownloadEdges, SecureAddressesAndTheirFailures) {
  ASSERT_TRUE(secure->running());
  // A certificate of an authority the program trusts: a download like any other.
  sslTrustTestAuthority((secureFolder->path() / "ca.pem").string());
  auto good = request(secure->secureUrl(0, "/utf8page"));
  EXPECT_EQ(run(good.get()), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(narrow(good->responseCharset.view()), "utf-8");
  closeProgressWindows();

  // A self-signed certificate, and an https address of a server that speaks no TLS: the failed
  // request with no status, its box pointing at the handshake.
  struct Case {
    std::u16string url;
    const char* label;
  };
  const std::string plain = "https://127.0.0.1:" + std::to_string(server->firstPort()) + "/ok";
  const Case cases[] = {{secure->secureUrl(1, "/ok"), "self-signed"},
                        {std::u16string(plain.begin(), plain.end()), "no TLS"}};
  for (const Case& c : cases) {
    boxes.reset();
    auto r = request(c.url);
    EXPECT_EQ(run(r.get()), -1) << c.label;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.label;
    EXPECT_EQ(narrow(boxes.boxes[0].instruction).rfind("Failed: ", 0), 0u) << narrow(boxes.boxes[0].instruction);
    EXPECT_EQ(narrow(boxes.boxes[0].instruction).find("Failed: 0"), std::string::npos);
    EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Open From The Web Failed");
    EXPECT_EQ(narrow(boxes.boxes[0].footer).rfind("More info: ", 0), 0u) << c.label << ": " << narrow(boxes.boxes[0].footer);
    EXPECT_FALSE(r->downloadFlags & WebRequest::kOpenAsNewDocument);
    closeProgressWindows();
  }
  sslTrustTestAuthority("");
}

TEST_F(WebDownloadEdges, TheProxyLineNamesTheEnginesProxyButNeverItsCredentials) {
  // The second fixture server stands in as the engine's proxy: the request goes to it whole.
  const std::u16string port = [] {
    const std::string digits = std::to_string(server->secondPort());
    return std::u16string(digits.begin(), digits.end());
  }();
  // The program's engine binding, over the recording engine.
  static const HttpEngineServices engineCalls{[](int32_t h, int32_t id) { return QEL.QELGetIntegerEZ(h, id); },
                                              [](int32_t h, int32_t id) { return QEL.QELGetStringW(h, id); }};
  const HttpEngineServices* installed = httpEngineServices();
  setHttpEngineServices(&engineCalls);
  // The editor's engine configuration, which the recording engine answers for.
  const int32_t handle = appEngineState()->editorJobHandle.load();
  appEngineState()->editorJobHandle = 7;
  started->engine->answer("QELGetIntegerEZ", kEngineProxyModeKey, 1);
  started->engine->answerText("QELGetStringW", kEngineProxyHostKey, u"127.0.0.1");
  started->engine->answerText("QELGetStringW", kEngineProxyPortKey, port);
  started->engine->answerText("QELGetStringW", kEngineProxyUserKey, u"proxyuser");
  started->engine->answerText("QELGetStringW", kEngineProxyPasswordKey, u"proxy-pw-77");
  auto r = request(server->url("/ok"));
  run(r.get());
  const std::vector<std::string> log = logOf(progressWindow());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Proxy> Using proxy '127.0.0.1:" + std::to_string(server->secondPort()) + "'");
  for (const std::string& line : log) {
    EXPECT_EQ(line.find("proxy-pw-77"), std::string::npos) << line;
    EXPECT_EQ(line.find("proxyuser"), std::string::npos) << line;
  }
  // The proxy saw the address whole.
  const std::string wanted = "\"port\": " + std::to_string(server->secondPort());
  const std::vector<std::string> seen = server->requests();
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& line) {
    return line.find(wanted) != std::string::npos && line.find("http://127.0.0.1:") != std::string::npos;
  }));
  started->engine->answer("QELGetIntegerEZ", kEngineProxyModeKey, 0);
  closeProgressWindows();
  setHttpEngineServices(installed);
  appEngineState()->editorJobHandle = handle;

  auto direct = request(server->url("/ok"));
  EXPECT_EQ(run(direct.get()), 0);
  EXPECT_EQ(logOf(progressWindow()).at(0), "Proxy> No proxy being used");
}

TEST_F(WebDownloadEdges, CredentialsAreNotSentToAnotherOrigin) {
  // A redirect from the first server to the second (another port: another origin).
  auto r = request(server->url("/other/auth"));
  r->setCredentials(u"user", u"secret");
  const size_t before = server->requests().size();
  EXPECT_EQ(run(r.get()), -1);  // the second server answers 401 without them
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Failed: 401 Unauthorized");
  std::vector<std::string> seen = server->requests();
  seen.erase(seen.begin(), seen.begin() + std::ptrdiff_t(before));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("\"path\": \"/other/auth\""), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("\"auth\": true"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("\"port\": " + std::to_string(server->secondPort())), std::string::npos) << seen[1];
  EXPECT_NE(seen[1].find("\"auth\": false"), std::string::npos) << seen[1];
  for (const std::string& line : logOf(progressWindow())) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

  // On the same origin they go with the request.
  boxes.reset();
  closeProgressWindows();
  auto same = request(server->url("/auth"));
  same->setCredentials(u"user", u"secret");
  EXPECT_EQ(run(same.get()), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WebDownloadEdges, AStatusLineWithoutReasonOrCharsetShowsTheStatusAlone) {
  auto r = request(server->url("/noreason"));
  EXPECT_EQ(run(r.get()), 0);
  EXPECT_EQ(statusBarText(), "Status: 200");
  StatusText::resetHoldForTesting();
  auto full = request(server->url("/utf8page"));
  EXPECT_EQ(run(full.get()), 0);
  EXPECT_EQ(statusBarText(), "Status: 200, Reason: OK, Charset: utf-8");
}

TEST_F(WebDownloadEdges, The404BoxAsDrawn) {
  DrawingPresenter drawn("web_download_404_box");
  auto r = request(server->url("/status/404"));
  EXPECT_EQ(run(r.get()), -1);
  ASSERT_EQ(drawn.instructions.size(), 1u);
  EXPECT_EQ(narrow(drawn.instructions[0]), "Failed: 404 Not Found");
  EXPECT_FALSE(drawn.shot.empty());
}

TEST_F(WebDownloadEdges, ASecondStartsAddressAndAReloadDownloadThroughTheWindow) {
  // A second start hands its command line to the queue, which opens the address as a tab.
  const int before = window->tabCount(window->firstTabControl());
  const std::u16string url = server->url("/utf8page");
  RuntimeState::postCommand(appEngineState(), url.c_str(), RuntimeState::kPostFromOutside);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        processDeferredCommands();
        return window->tabCount(window->firstTabControl()) > before;
      },
      20000));
  Document* document = documentWindowServices()->currentDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->webOptions, nullptr);
  EXPECT_EQ(narrow(document->webOptions->url.view()), narrow(url));
  EXPECT_NE(narrow(document->editDocument->text()).find("café"), std::string::npos);
  closeProgressWindows();

  // File > Reload fetches it again, the window disabled while it waits, and loads the answer.
  const int fetched = server->countOf("\"path\": \"/utf8page\"");
  bool disabledMeanwhile = false;
  QTimer::singleShot(0, [&] { disabledMeanwhile = !window->isEnabled(); });
  window->fileCommands().reload();
  EXPECT_EQ(server->countOf("\"path\": \"/utf8page\""), fetched + 1);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(documentWindowServices()->currentDocument(), document);
  EXPECT_NE(narrow(document->editDocument->text()).find("café"), std::string::npos);
  for (const auto& box : boxes.boxes) EXPECT_NE(narrow(box.caption), "Orvane: Open From The Web Failed");
}

}  // namespace
}  // namespace orvane::test
