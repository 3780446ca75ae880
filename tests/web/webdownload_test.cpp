// The editor's download of a web address, against the fixture server on 127.0.0.1, through the
// real main window with the program's installation of the download: the request log, the verdicts
// and their boxes, cancelling, a caller that waits, and the hand-over that opens a tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/webdownloads.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"
#include "tests/web/webserversuite.h"
#include "web/downloadprogresswindow.h"
#include "web/webdownload.h"

namespace orvane::test {
namespace {

// The text of a request that got no response: "Failed: " and the client's reason, no status.
bool noResponseText(const std::string& text) {
  return text.rfind("Failed: ", 0) == 0 && text.rfind("Failed: 0", 0) != 0 && text.size() > 8;
}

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
  std::unique_ptr<WebRequest> request(const std::string& path, uint32_t downloadFlags = 0) {
    auto r = std::make_unique<WebRequest>();
    r->setUrl(server->url(path));
    r->downloadFile.setString((folder->path() / ("received-" + std::to_string(++files))).u16string().c_str());
    r->downloadFlags = downloadFlags;
    return r;
  }
  // Runs a download that the test keeps to its end.
  int run(WebRequest* r) {
    const int started = downloadWebDocument(r);
    if (started < 0) return started;
    EXPECT_TRUE(QTest::qWaitFor([r] { return (r->downloadFlags & WebRequest::kRequestDone) != 0; }, 20000));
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
  DownloadProgressWindow* form = progressWindow();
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
  EXPECT_TRUE(r->downloadFlags & WebRequest::kRequestDone);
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
      if (c.instruction == "*")  // no response: the client's reason, no status
        EXPECT_TRUE(noResponseText(narrow(boxes.boxes[0].instruction))) << narrow(boxes.boxes[0].instruction);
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
  auto r = request("/png", WebRequest::kOpenAsNewDocument);
  WebRequest* raw = r.get();
  window->fileCommands().pendingDownloads.push_back(std::move(r));
  const int tabs = window->fileCommands().pendingDownloads.size();
  ASSERT_EQ(downloadWebDocument(raw), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return int(window->fileCommands().pendingDownloads.size()) < tabs; }, 20000));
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
  off->flags |= WebRequest::kNoCookies;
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
  auto r = request("/slow", WebRequest::kRequestWaitUntilDone);
  bool disabledMeanwhile = false;
  QTimer::singleShot(300, [&] {
    disabledMeanwhile = !window->isEnabled();
    DownloadProgressWindow* form = progressWindow();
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
  DownloadProgressWindow* form = progressWindow();
  ASSERT_NE(form, nullptr);  // a failed download leaves its window open
  const std::vector<std::string> log = logOf(form);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("StatusCode", 0) == 0; }),
            0);
}

TEST_F(WebDownload, AWaitingCallerSucceedsAndTheWindowCloses) {
  auto r = request("/page", WebRequest::kRequestWaitUntilDone);
  EXPECT_EQ(downloadWebDocument(r.get()), 0);
  EXPECT_TRUE(r->downloadFlags & WebRequest::kRequestDone);
  EXPECT_TRUE(window->isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(progressWindow(), nullptr);
  EXPECT_EQ(r->progressWindow, nullptr);
}

TEST_F(WebDownload, AReceivingFileThatIsALinkFailsAtOnce) {
  auto r = request("/page", WebRequest::kRequestWaitUntilDone);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return (r->downloadFlags & WebRequest::kRequestDone) != 0; }, 20000));
}

TEST_F(WebDownload, ClosingTheWindowMidwayAbortsAndLaterEventsLogNothing) {
  auto r = request("/slow");
  ASSERT_EQ(downloadWebDocument(r.get()), 0);
  DownloadProgressWindow* form = progressWindow();
  ASSERT_NE(form, nullptr);
  saveScreenshot(form, "web_download_progress_running");
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(r->progressWindow, nullptr);
  EXPECT_TRUE(r->downloadFlags & WebRequest::kDownloadAborted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (r->downloadFlags & WebRequest::kRequestDone) != 0; }, 20000));
}

TEST_F(WebDownload, AnHttpAddressOpensAsATabThroughTheMainWindow) {
  const int before = window->tabCount(window->firstTabControl());
  window->fileCommands().startOpenFromWeb(request("/utf8page").release(), u"QELOpenFromWeb", 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->tabCount(window->firstTabControl()) > before; }, 20000));
  Document* document = documentWindowServices()->currentDocument();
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
  DownloadProgressWindow* form = progressWindow();
  ASSERT_NE(form, nullptr);
  const QSize wanted = form->size() + QSize(120, 80);
  form->resize(wanted);
  // Moved to a place of its own where it still lies on the screen (a placement hanging off the
  // screen is fitted onto it when restored).
  form->move(form->screen()->availableGeometry().topLeft() + QPoint(30, 20));
  QCoreApplication::processEvents();
  const QRect placed = form->geometry();
  form->CloseBtnClick();
  closeProgressWindows();

  auto second = request("/ok");
  EXPECT_EQ(run(second.get()), 0);
  DownloadProgressWindow* next = progressWindow();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->size(), wanted);
  EXPECT_EQ(next->geometry().topLeft(), placed.topLeft());
}

}  // namespace
}  // namespace orvane::test

// ---- Open From the Web as the user meets it: the command, its one box, what opens ----

#include <QPainter>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>

#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "editor/documenttabbar.h"

namespace orvane::test {
namespace {

// A port on 127.0.0.1 where nothing listens (bound, then let go).
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class OpenFromWeb : public WebDownload {
 protected:
  void TearDown() override {
    FileCommands::setOpenFromWebDialog({});
    WebDownload::TearDown();
  }
  // File > Open from the Web with the dialog answered by address; waits until the download ended
  // and its hand-over ran.
  void openFromTheWeb(const std::u16string& address) {
    FileCommands::setOpenFromWebDialog([address](QWidget*) -> WebRequest* {
      auto* r = new WebRequest;
      r->setUrl(address);
      return r;
    });
    QAction* command = window->findChild<QAction*>(QStringLiteral("FileOpenFromTheWeb"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileCommands().pendingDownloads.empty(); }, 20000));
    QCoreApplication::processEvents();
  }
  int tabs() { return window->tabCount(window->firstTabControl()); }
  // The files this instance's downloads left in its temporary folder.
  static int receivedFilesLeft() {
    int n = 0;
    const std::filesystem::path folder(appEngineState()->tempFolder.toU16String());
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("QELOpenFromWeb", 0) == 0) ++n;
    return n;
  }
};

TEST_F(OpenFromWeb, AFailureShowsOneBoxAndOpensNothing) {
  struct Case {
    std::u16string address;
    std::string instructionStart;
    std::string footerStart;
  };
  const Case cases[] = {
      // The server's error page is not opened as a document: the box says what happened.
      {server->url("/status/404"), "Failed: 404 Not Found", "Check the URL to make sure it is correct."},
      {server->url("/found302"), "Failed: 404 Not Found", "Check the URL"},
      {server->url("/status/500"), "Failed: 500 ", ""},
      // No answer at all: one box that says why, no "Document is empty".
      {u"http://127.0.0.1:" + QString::number(closedPort()).toStdU16String() + u"/page", "Failed: ", ""},
      {u"http://nosuch.invalid/page", "Failed: Couldn't resolve host name: Could not resolve host: nosuch.invalid", ""},
  };
  for (const Case& c : cases) {
    boxes.reset();
    const int before = tabs();
    const int filesBefore = receivedFilesLeft();
    openFromTheWeb(c.address);
    ASSERT_EQ(boxes.boxes.size(), 1u) << narrow(c.address);
    EXPECT_EQ(narrow(boxes.boxes[0].instruction).rfind(c.instructionStart, 0), 0u) << narrow(boxes.boxes[0].instruction);
    EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Open From The Web Failed");
    EXPECT_EQ(narrow(boxes.boxes[0].footer).rfind(c.footerStart, 0), 0u) << narrow(c.address);
    EXPECT_EQ(narrow(boxes.boxes[0].instruction).find("Failed: 0"), std::string::npos);
    // The status bar no longer says the page is being opened.
    const QString status = window->StatusTextStatusBarLabel->text();
    EXPECT_FALSE(status.startsWith(QStringLiteral("Opening"))) << status.toStdString();
    EXPECT_FALSE(status.isEmpty());
    EXPECT_EQ(tabs(), before) << narrow(c.address);
    EXPECT_EQ(receivedFilesLeft(), filesBefore) << narrow(c.address);
    closeProgressWindows();
  }
  // An empty page still says so, once.
  boxes.reset();
  openFromTheWeb(server->url("/empty"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Document is empty.");
}

TEST_F(OpenFromWeb, ARedirectedPageIsNamedAfterItsFinalAddress) {
  const int before = tabs();
  openFromTheWeb(server->url("/chain/2"));
  ASSERT_EQ(tabs(), before + 1);
  EXPECT_TRUE(boxes.boxes.empty());
  Document* document = documentWindowServices()->currentDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->webOptions, nullptr);
  EXPECT_EQ(narrow(document->webOptions->url.view()), narrow(server->url("/chain/0")));
  // The tab shows the last segment of the final address ("0"), not of the one asked for ("2").
  const QString tab = window->primaryTabs->tabText(window->primaryTabs->currentIndex());
  EXPECT_TRUE(tab.startsWith(QStringLiteral("0"))) << tab.toStdString();
}

TEST_F(OpenFromWeb, ATemporaryFileThatCannotBeMadeIsReported) {
  RuntimeState* state = appEngineState();
  const StrStoreW kept = state->tempFolder;
  const std::filesystem::path blocker = folder->path() / "not-a-folder";
  writeFileBytes(blocker, "x");
  state->tempFolder.setString((blocker / "instance").u16string().c_str());
  const int requestsBefore = server->countOf("\"path\": \"/page\"");
  FileCommands::setOpenFromWebDialog([this](QWidget*) -> WebRequest* {
    auto* r = new WebRequest;
    r->setUrl(server->url("/page"));
    return r;
  });
  window->findChild<QAction*>(QStringLiteral("FileOpenFromTheWeb"))->trigger();
  state->tempFolder = kept;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Failed.");
  EXPECT_EQ(narrow(boxes.boxes[0].content).rfind("Cannot create the temporary file that receives the document", 0), 0u)
      << narrow(boxes.boxes[0].content);
  EXPECT_NE(narrow(boxes.boxes[0].content).find("not-a-folder"), std::string::npos);
  EXPECT_TRUE(window->fileCommands().pendingDownloads.empty());
  EXPECT_EQ(progressWindow(), nullptr);
  EXPECT_EQ(server->countOf("\"path\": \"/page\""), requestsBefore);
}

TEST_F(OpenFromWeb, AReceivingFifoIsRefusedWithoutWaiting) {
  // A waiting caller: had the FIFO been opened for writing, the GUI thread would block here for
  // good, as nothing reads it.
  auto r = request("/page", WebRequest::kRequestWaitUntilDone);
  ASSERT_EQ(::mkfifo(QString::fromStdU16String(r->downloadFile.toU16String()).toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(downloadWebDocument(r.get()), -1);
  EXPECT_TRUE(window->isEnabled());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(narrow(boxes.boxes.back().instruction), "Failed.");
  EXPECT_NE(narrow(boxes.boxes.back().content).find("is not a regular file"), std::string::npos)
      << narrow(boxes.boxes.back().content);
}

// The real box, owned by the Open Progress window, while that window is closed under it: the box
// goes with its owner, and nothing touches either afterwards (under AddressSanitizer a box that
// lived on the stack was freed by its owner here).
TEST_F(OpenFromWeb, TheFailureBoxGoesWithItsProgressWindow) {
  setMessageBoxPresenter(nullptr);
  bool sawBox = false;
  QPointer<DownloadProgressWindow> owner;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (sawBox) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<TaskDialog*>(w);
      if (!box || !box->isVisible()) continue;
      auto* form = qobject_cast<DownloadProgressWindow*>(box->parentWidget());
      if (!form) continue;
      sawBox = true;
      owner = form;
      // The box drawn over its progress window, then the window closed while the box is open.
      QImage picture = form->grab().toImage();
      {
        QPainter painter(&picture);
        const QImage boxPicture = box->grab().toImage();
        painter.drawImage(QPoint(std::max(0, (picture.width() - boxPicture.width()) / 2),
                                 std::max(0, (picture.height() - boxPicture.height()) / 2)),
                          boxPicture);
      }
      saveScreenshotImage(picture, "open_from_web_failure_box_over_progress");
      // Closed, and so freed, while its box is open.
      form->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return;
    }
  });
  watch.start();
  const int before = tabs();
  openFromTheWeb(server->url("/status/404"));
  watch.stop();
  setMessageBoxPresenter(&boxes);
  EXPECT_TRUE(sawBox);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(owner.isNull());
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<TaskDialog*>(w), nullptr);
  EXPECT_EQ(tabs(), before);
  EXPECT_TRUE(window->isEnabled());
}

}  // namespace
}  // namespace orvane::test
