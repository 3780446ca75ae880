// The editor's download of a web address, against the fixture server on 127.0.0.1, through the
// real main window with the program's installation of the download: the request log, the verdicts
// and their boxes, cancelling, a caller that waits, and the hand-over that opens a tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/fileinfoclass.h"
#include "editor/mainwindow.h"
#include "editor/webdownloads.h"
#include "tests/editor/startedwindow.h"
#include "tests/web/webserversuite.h"
#include "tests/support/screenshot.h"
#include "web/updatecheckform.h"
#include "web/webdownload.h"

namespace orvane::test {
namespace {

class WebDownload : public WebServerWindowSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server->running());
    boxes.reset();
    started->engine->clearCalls();
    started->engine->forgetAnswers("QELGetInteger5EZW", 25013);
    started->engine->answer("QELGetInteger5EZW", 25013, 0);  // no binary media types
  }
  void TearDown() override { closeProgressWindows(); }

  // A request for path on the server; downloadFlags 0: the test keeps it and nothing is opened.
  std::unique_ptr<fileinfoextraclass> request(const std::string& path, uint32_t downloadFlags = 0) {
    auto r = std::make_unique<fileinfoextraclass>();
    r->setUrl(server->url(path));
    r->downloadFile.setString((folder->path() / ("received-" + std::to_string(++files))).u16string().c_str());
    r->downloadFlags = downloadFlags;
    return r;
  }
  // Runs a download that the test keeps to its end.
  int run(fileinfoextraclass* r) {
    const int started = downloadWebDocument(r);
    if (started < 0) return started;
    EXPECT_TRUE(QTest::qWaitFor([r] { return (r->downloadFlags & fileinfoextraclass::kRequestDone) != 0; }, 20000));
    QCoreApplication::processEvents();
    return r->result;
  }

  static inline int files = 0;
  ScriptedPresenter boxes;
};

TEST_F(WebDownload, APageIsLoggedInOrderAndItsStatusShown) {
  auto r = request("/utf8page#part");
  r->setCredentials(u"user", u"secret");
  EXPECT_EQ(run(r.get()), 0);
  TUpdateCheckForm* form = progressWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Orvane: Open Progress - " + narrow(server->url("/utf8page")));
  EXPECT_EQ(form->MainLabel->text().toStdString(), "Opening \"" + narrow(server->url("/utf8page")) + "\"... DONE");
  const std::vector<std::string> log = logOf(form);
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "Proxy> No proxy being used");
  EXPECT_EQ(log[1], "Request> GET /utf8page HTTP/1.1");
  auto at = [&](const std::string& line) {
    const auto found = std::find(log.begin(), log.end(), line);
    EXPECT_NE(found, log.end()) << line;
    return found - log.begin();
  };
  EXPECT_LT(at("Request> Authorization: Basic [hidden]"), at("Response> HTTP/1.1 200 OK"));
  EXPECT_LT(at("Response> Content-Type: text/html; charset=utf-8"), at("-- Request Done --"));
  EXPECT_EQ(log[log.size() - 2], "StatusCode   = 200");
  EXPECT_EQ(log.back(), "ReasonPhrase = OK");
  for (const std::string& line : log) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  EXPECT_TRUE(r->downloadFlags & fileinfoextraclass::kRequestDone);
  EXPECT_EQ(narrow(r->responseCharset.view()), "utf-8");
  EXPECT_EQ(narrow(r->mediaTypeText()), "text/html");
  EXPECT_GE(r->responseHeaders.getLineCount(), 3u);
  EXPECT_TRUE(form->CloseBtn->isEnabled());
  EXPECT_FALSE(form->CancelBtn->isEnabled());
  EXPECT_TRUE(boxes.boxes.empty());
  saveScreenshot(form, "web_download_progress_done");
}

TEST_F(WebDownload, VerdictsAndTheirBoxes) {
  struct Case {
    std::string path;
    int result;
    std::string instruction;  // empty: no box
    std::string footerStart;
  };
  const std::string hint = "; You may want to check your network connection and proxy settings.";
  const Case cases[] = {
      {"/status/404", -1, "Failed: 404 Not Found", "Check the URL to make sure it is correct."},
      {"/status/410", -1, "Failed: 410 Gone", "An HTTP 410 response code"},
      {"/status/401", -1, "Failed: 401 Unauthorized", ""},
      {"/status/403", -1, "Failed: 403 Forbidden", ""},
      {"/status/400", -1, "Failed: 400 Bad Request" + hint, ""},
      {"/status/399", 0, "", ""},
      {"/found302", -1, "Failed: 404 Not Found", "Check the URL"},  // followed to /missing
      {"/loop", 0, "", ""},                                          // the sixth 302 is final: success
      {"/status/301", -1, "Failed: 301 Moved Permanently" + hint, ""},
      {"/reset", -1, "*", ""},
  };
  for (const Case& c : cases) {
    boxes.reset();
    auto r = request(c.path);
    EXPECT_EQ(run(r.get()), c.result) << c.path;
    if (c.instruction.empty()) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.path;
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
      if (c.instruction == "*")
        EXPECT_EQ(narrow(boxes.boxes[0].instruction).rfind("Failed: 0 ", 0), 0u) << narrow(boxes.boxes[0].instruction);
      else
        EXPECT_EQ(narrow(boxes.boxes[0].instruction), c.instruction) << c.path;
      EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Open From The Web Failed");
      EXPECT_EQ(narrow(boxes.boxes[0].footer).rfind(c.footerStart, 0), 0u) << c.path;
    }
    closeProgressWindows();
  }
}

TEST_F(WebDownload, BinaryMediaTypeIsRefusedButCountsAsSuccess) {
  started->engine->forgetAnswers("QELGetInteger5EZW", 25013);
  started->engine->answer("QELGetInteger5EZW", 25013, 1);
  auto r = request("/png", fileinfoextraclass::kOpenAsNewDocument);
  fileinfoextraclass* raw = r.get();
  window->pendingDownloads.push_back(std::move(r));
  const int tabs = window->pendingDownloads.size();
  ASSERT_EQ(downloadWebDocument(raw), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return int(window->pendingDownloads.size()) < tabs; }, 20000));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Sorry, can't open \"image/png\" documents in the editor.");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Open From The Web");
}

TEST_F(WebDownload, CookiesStoredWithTheAddressOrOnlyLoggedWithCookiesOff) {
  auto on = request("/setcookie");
  EXPECT_EQ(run(on.get()), 0);
  const auto stored = started->engine->callsOf("QELSetCookie");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find("session=s3cr3t-value"), std::string::npos);
  EXPECT_NE(stored[0].find(narrow(server->url("/setcookie"))), std::string::npos);
  for (const std::string& line : logOf(progressWindow())) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  closeProgressWindows();

  started->engine->clearCalls();
  started->engine->answerText("QELGetCookies", FakeEngine::kAny, u"engine=1");
  auto off = request("/setcookie");
  off->flags |= fileinfoextraclass::kNoCookies;
  EXPECT_EQ(run(off.get()), 0);
  EXPECT_TRUE(started->engine->callsOf("QELSetCookie").empty());
  EXPECT_TRUE(started->engine->callsOf("QELGetCookies").empty());
  const std::vector<std::string> log = logOf(progressWindow());
  EXPECT_NE(std::find(log.begin(), log.end(), "Note> Cookie not stored because cookies are not enabled."), log.end());
  EXPECT_EQ(server->requests().back().find("engine=1"), std::string::npos);
  started->engine->forgetAnswers("QELGetCookies", FakeEngine::kAny);
}

TEST_F(WebDownload, PostExactlyWhenThereIsASendText) {
  struct Case {
    const char16_t* body;  // null: none
    std::string method, seen;
  };
  const Case cases[] = {{nullptr, "GET", ""}, {u"", "POST", ""}, {u"a=1&b=2", "POST", "a=1&b=2"}};
  for (const Case& c : cases) {
    auto r = request("/echo");
    if (c.body) r->setSendStream(c.body);
    EXPECT_EQ(run(r.get()), 0);
    const std::string last = server->requests().back();
    EXPECT_NE(last.find("\"method\": \"" + c.method + "\""), std::string::npos) << last;
    EXPECT_NE(last.find("\"body\": \"" + c.seen + "\""), std::string::npos) << last;
    closeProgressWindows();
  }
}

TEST_F(WebDownload, CancelShowsTheReasonAloneAndEndsAWaitingCaller) {
  auto r = request("/slow", fileinfoextraclass::kRequestWaitUntilDone);
  bool disabledMeanwhile = false;
  QTimer::singleShot(300, [&] {
    disabledMeanwhile = !window->isEnabled();
    TUpdateCheckForm* form = progressWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->AutoCloseCheckBox->isVisible());
    form->CancelBtn->click();
  });
  EXPECT_EQ(downloadWebDocument(r.get()), -1);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(r->downloadFlags & 0x18u, 0x18u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Request aborted");
  TUpdateCheckForm* form = progressWindow();
  ASSERT_NE(form, nullptr);  // a failed download leaves its window open
  const std::vector<std::string> log = logOf(form);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("StatusCode", 0) == 0; }),
            0);
}

TEST_F(WebDownload, AWaitingCallerSucceedsAndTheWindowCloses) {
  auto r = request("/page", fileinfoextraclass::kRequestWaitUntilDone);
  EXPECT_EQ(downloadWebDocument(r.get()), 0);
  EXPECT_TRUE(r->downloadFlags & fileinfoextraclass::kRequestDone);
  EXPECT_TRUE(window->isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(progressWindow(), nullptr);
  EXPECT_EQ(r->progressWindow, nullptr);
}

TEST_F(WebDownload, AReceivingFileThatIsALinkFailsAtOnce) {
  auto r = request("/page", fileinfoextraclass::kRequestWaitUntilDone);
  const std::filesystem::path target = folder->path() / "elsewhere";
  std::filesystem::create_symlink(target, std::filesystem::path(r->downloadFile.toU16String()));
  EXPECT_EQ(downloadWebDocument(r.get()), -1);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(window->isEnabled());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(narrow(boxes.boxes.back().instruction), "Failed.");
  const int before = server->countOf("\"path\": \"/page\"");
  QTest::qWait(100);
  EXPECT_EQ(server->countOf("\"path\": \"/page\""), before);
}

TEST_F(WebDownload, ASecondStartWhileBusyAnswersMinusFour) {
  auto r = request("/delay/800");
  ASSERT_EQ(downloadWebDocument(r.get()), 0);
  EXPECT_EQ(downloadWebDocument(r.get()), -4);
  EXPECT_EQ(r->result, -4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (r->downloadFlags & fileinfoextraclass::kRequestDone) != 0; }, 20000));
}

TEST_F(WebDownload, ClosingTheWindowMidwayAbortsAndLaterEventsLogNothing) {
  auto r = request("/slow");
  ASSERT_EQ(downloadWebDocument(r.get()), 0);
  TUpdateCheckForm* form = progressWindow();
  ASSERT_NE(form, nullptr);
  saveScreenshot(form, "web_download_progress_running");
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(r->progressWindow, nullptr);
  EXPECT_TRUE(r->downloadFlags & fileinfoextraclass::kDownloadAborted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (r->downloadFlags & fileinfoextraclass::kRequestDone) != 0; }, 20000));
}

TEST_F(WebDownload, AnHttpAddressOpensAsATabThroughTheMainWindow) {
  const int before = window->tabCount(window->firstTabControl());
  window->startOpenFromWeb(request("/utf8page").release(), u"QELOpenFromWeb", 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->tabCount(window->firstTabControl()) > before; }, 20000));
  fileinfoclass* document = mainFormServices()->currentFileInfo();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->webOptions, nullptr);
  EXPECT_EQ(narrow(document->webOptions->url.view()), narrow(server->url("/utf8page")));
  EXPECT_EQ(narrow(document->webOptions->responseCharset.view()), "utf-8");
  EXPECT_NE(narrow(document->editDocument->text()).find("café"), std::string::npos) << narrow(document->editDocument->text());
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

TEST_F(WebDownload, AResizedProgressWindowKeepsItsPlacementForTheNextOne) {
  auto first = request("/ok");
  EXPECT_EQ(run(first.get()), 0);
  TUpdateCheckForm* form = progressWindow();
  ASSERT_NE(form, nullptr);
  const QSize wanted = form->size() + QSize(120, 80);
  form->resize(wanted);
  form->move(form->pos() + QPoint(30, 20));
  QCoreApplication::processEvents();
  const QRect placed = form->geometry();
  form->CloseBtnClick();
  closeProgressWindows();

  auto second = request("/ok");
  EXPECT_EQ(run(second.get()), 0);
  TUpdateCheckForm* next = progressWindow();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->size(), wanted);
  EXPECT_EQ(next->geometry().topLeft(), placed.topLeft());
}

}  // namespace
}  // namespace orvane::test
