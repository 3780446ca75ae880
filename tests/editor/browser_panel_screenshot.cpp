// The integrated browser for real (Qt WebEngine under a virtual X server) in the started main
// window, against a fixture server on 127.0.0.1: browse mode copies a page's source, as served and
// served once, into the WB Source document; a windows-1252 page is decoded; the title reaches the
// panel; what file: addresses a page may load; a self-signed https server is refused; script
// dialogs show as plain text and not at all in silent mode; the page keeps every key but F1 to F12;
// a page's window.close() is refused with the box and allowed while shutting down. Screenshots of
// the Preview page and of browse mode beside the WB Source tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

#include <unistd.h>

#include <fstream>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/browser/qtwebbrowser.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

const bool kBrowserEnvironment = [] {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

constexpr uint32_t kShown = 0x100000;

// Waits, processing events, until the event has happened (done answers true). The browser engine's
// first page may take a minute and more under the sanitizers on a loaded machine: the wait gives up
// only after minutes, and then fails the test naming the event.
bool waitFor(const std::string& event, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kWindowEventWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (done()) return true;
  ADD_FAILURE() << "gave up after " << kWindowEventWaitMs / 1000 << " s waiting for " << event;
  return false;
}

class BrowserPanelReal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kBrowserEnvironment);
    BrowserPreview::setWebBrowserFactory(createQtWebBrowser);
    started = new StartedWindow<MainWindow>;
    window = started->window;
    window->resize(1200, 800);
    window->show();
    server = new QProcess;
    folder = new TempDir;
    server->start(QStringLiteral("python3"),
                  {QString::fromLatin1(ORVANE_BROWSER_SERVER_SCRIPT), QString::fromStdString(folder->path().string()),
                   QStringLiteral("0")});
    // The server's first line names its ports; under load it may arrive in more than one piece.
    while (!server->canReadLine())
      ASSERT_TRUE(server->waitForReadyRead(kWindowEventWaitMs)) << "gave up waiting for the fixture server's ports";
    const QStringList words = QString::fromLatin1(server->readLine()).split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 3);
    httpPort = words[1].toInt();
    httpsPort = words[2].trimmed().toInt();
  }
  static void TearDownTestSuite() {
    server->kill();
    server->waitForFinished();
    delete server;
    delete folder;
    BrowserPreview::setWebBrowserFactory({});
    delete started;
    started = nullptr;
  }
  static EditorSettings* settings() { return appSettings(); }
  static QString http(const char* path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort).arg(QLatin1String(path)); }
  static int served(const std::string& path) {
    std::ifstream in(folder->path() / "requests.log");
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == path;
    return count;
  }
  // The browser in browse mode, shown docked at the right of the editors.
  void browseMode() {
    settings()->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode;
    settings()->Flags2V45 |= EditorSettings::kBrowserAutoValidate;
    settings()->Flags40 |= kShown;
    window->browserPreview().updateWebBrowserPanel(0x8);
    ASSERT_NE(window->browserPreview().webBrowser, nullptr);
  }
  // Goes to an address as the user does (address box and Go) and waits for the page.
  bool go(const QString& address, const QString& title) {
    window->WBOpenCombo->setEditText(address);
    window->browserPanelCommands().WBGoButton->trigger();
    QPointer<WebBrowserControl> browser(window->browserPreview().webBrowser);
    return waitFor("the page \"" + title.toStdString() + "\" to load",
                   [&] { return !browser || (!browser->isBusy() && browser->title() == title); });
  }
  Document* source() { return window->browserPreview().getWBSourceDocument(nullptr, 0x2); }

  static inline StartedWindow<MainWindow>* started = nullptr;
  static inline MainWindow* window = nullptr;
  static inline QProcess* server = nullptr;
  static inline TempDir* folder = nullptr;
  static inline int httpPort = 0, httpsPort = 0;
  // Boxes a test does not take itself are answered without being shown.
  ScriptedPresenter quietBoxes;
};

TEST_F(BrowserPanelReal, PageSourceAsServedInTheWBSourceDocument) {
  browseMode();
  ASSERT_TRUE(go(http("/rewritten.html"), QStringLiteral("Rewritten Page")));
  ASSERT_TRUE(waitFor("the WB Source document's text", [&] { return source() && !source()->editDocument->text().empty(); }));
  // The bytes the server sent, not the page the script made of them; no second request for them.
  const std::u16string text = source()->editDocument->text();
  EXPECT_NE(text.find(u"<p id=\"open\">This paragraph is never closed\n<script>"), std::u16string::npos);
  EXPECT_EQ(text.find(u"Rewritten by the script.</p>\n</body>"), std::u16string::npos);
  EXPECT_EQ(source()->fileName.toU16String(), http("/rewritten.html").toStdU16String());
  EXPECT_EQ(served("/rewritten.html"), 1);
  // The WB Source tab is current, the title reached the panel.
  EXPECT_EQ(window->currentDocument(), source());
  EXPECT_EQ(window->browserDock->windowTitle(), QStringLiteral("Rewritten Page - Orvane Ruv"));
  // A windows-1252 page is decoded.
  ASSERT_TRUE(go(http("/cp1252.html"), QStringLiteral("Windows page")));
  ASSERT_TRUE(waitFor("the WB Source document of /cp1252.html", [&] {
    return source() && source()->fileName.toU16String() == http("/cp1252.html").toStdU16String();
  }));
  EXPECT_NE(source()->editDocument->text().find(u"caf\u00e9 \u201cquoted\u201d"), std::u16string::npos);
  EXPECT_FALSE(saveScreenshot(window, "browser-browse-mode-wb-source").empty());
}

TEST_F(BrowserPanelReal, FileAddressesStayInsideThePagesFolder) {
  TempDir files;
  std::filesystem::create_directories(files.path() / "site");
  QImage pixel(1, 1, QImage::Format_RGB32);
  pixel.fill(Qt::red);
  ASSERT_TRUE(pixel.save(QString::fromStdString((files.path() / "site" / "beside.png").string())));
  ASSERT_TRUE(pixel.save(QString::fromStdString((files.path() / "outside.png").string())));
  writeFileBytes(files.path() / "site" / "page.html",
                 "<!DOCTYPE html><html><head><title>waiting</title></head><body>"
                 "<img id=\"a\" src=\"beside.png\"><img id=\"b\" src=\"../outside.png\">"
                 "<script>window.onload = function () { document.title = document.getElementById('a').naturalWidth + '-' +"
                 " document.getElementById('b').naturalWidth; };</script></body></html>");
  browseMode();
  ASSERT_TRUE(go(QString::fromStdString((files.path() / "site" / "page.html").string()), QStringLiteral("1-0")));
  EXPECT_EQ(window->browserPreview().webBrowser->title(), QStringLiteral("1-0"));
  // An http page gets nothing from file:.
  const QString image = QUrl::fromLocalFile(QString::fromStdString((files.path() / "site" / "beside.png").string())).toString();
  ASSERT_TRUE(go(http("/fileimage.html?") + QString::fromLatin1(QUrl::toPercentEncoding(image)), QStringLiteral("blocked")));
  // The rule itself, for what a page cannot easily be made to ask.
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString((files.path() / "site" / "page.html").string()));
  const QUrl outside = QUrl::fromLocalFile(QString::fromStdString((files.path() / "outside.png").string()));
  const QUrl beside = QUrl::fromLocalFile(QString::fromStdString((files.path() / "site" / "beside.png").string()));
  std::filesystem::create_symlink(files.path() / "outside.png", files.path() / "site" / "link.png");
  const QUrl link = QUrl::fromLocalFile(QString::fromStdString((files.path() / "site" / "link.png").string()));
  const QUrl web(QStringLiteral("http://127.0.0.1/"));
  struct Case {
    const char* name;
    QUrl request, shown, initiator;
    bool mainFrame, allowed;
  };
  const Case cases[] = {
      {"beside", beside, page, page, false, true},
      {"outside", outside, page, page, false, false},
      {"symlink out", link, page, page, false, false},
      {"from an http page", beside, web, web, false, false},
      {"an http page's navigation", page, page, web, true, false},
      {"a typed file page", outside, outside, QUrl(), true, true},
      {"web request", web, page, page, false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(fileRequestAllowed(c.request, c.shown, c.initiator, c.mainFrame), c.allowed) << c.name;
}

TEST_F(BrowserPanelReal, SelfSignedServerIsRefused) {
  browseMode();
  QPointer<WebBrowserControl> browser(window->browserPreview().webBrowser);
  bool finished = false, ok = true;
  auto connection = QObject::connect(browser, &WebBrowserControl::documentComplete, [&](bool loaded) {
    finished = true;
    ok = loaded;
  });
  window->WBOpenCombo->setEditText(QStringLiteral("https://127.0.0.1:%1/tls.html").arg(httpsPort));
  window->browserPanelCommands().WBGoButton->trigger();
  ASSERT_TRUE(waitFor("the refused TLS page's documentComplete", [&] { return finished; }));
  QObject::disconnect(connection);
  EXPECT_FALSE(ok);
  EXPECT_NE(browser->title(), QStringLiteral("TLS page"));
  EXPECT_EQ(served("/tls.html"), 0);
}

TEST_F(BrowserPanelReal, ScriptDialogsArePlainTextAndSilentModeHasNone) {
  browseMode();
  ScriptedPresenter boxes;
  window->browserPreview().webBrowser->setSilent(false);
  ASSERT_TRUE(go(http("/alert.html"), QStringLiteral("Alert page")));
  auto alerts = [&] {
    std::vector<std::u16string> shown;
    for (const auto& box : boxes.boxes)
      if (box.caption == u"Orvane: Web Page Message") shown.push_back(box.content);
    return shown;
  };
  ASSERT_TRUE(waitFor("the page's alert box", [&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts(), std::vector<std::u16string>{u"<b>x</b>"});
  boxes.reset();
  window->browserPreview().webBrowser->setSilent(true);
  window->browserPreview().reloadBrowserPage(nullptr);
  waitFor("the silent page to load again", [&] { return !window->browserPreview().webBrowser->isBusy(); });
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(alerts().empty());
  window->browserPreview().webBrowser->setSilent(false);
}

TEST_F(BrowserPanelReal, ThePageTakesEveryKeyButTheFunctionKeys) {
  for (int key : {Qt::Key_C, Qt::Key_A, Qt::Key_O, Qt::Key_Left, Qt::Key_Return, Qt::Key_Escape})
    EXPECT_TRUE(QtWebBrowserControl::pageTakesKey(key)) << key;
  for (int key : {Qt::Key_F1, Qt::Key_F6, Qt::Key_F8, Qt::Key_F12}) EXPECT_FALSE(QtWebBrowserControl::pageTakesKey(key)) << key;
  // Delivered as the desktop does: the page's widget claims Ctrl+C before the window's shortcuts.
  browseMode();
  ASSERT_TRUE(go(http("/rewritten.html"), QStringLiteral("Rewritten Page")));
  QWidget* pageWidget = window->browserPreview().webBrowser->view()->focusProxy();
  ASSERT_NE(pageWidget, nullptr);
  QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(pageWidget, &copy);
  EXPECT_TRUE(copy.isAccepted());
  QKeyEvent validate(QEvent::ShortcutOverride, Qt::Key_F6, Qt::NoModifier);
  validate.ignore();
  QCoreApplication::sendEvent(pageWidget, &validate);
  EXPECT_FALSE(validate.isAccepted());
}

TEST_F(BrowserPanelReal, PreviewPageShowsTheCurrentDocument) {
  settings()->Flags5 &= ~0xC00u;
  NewFileTabRequest request;
  request.codePage = -1;
  request.text =
      u"<!DOCTYPE html>\n<html><head><title>Previewed Document</title></head>\n<body><h1>Preview page</h1>\n"
      u"<p>The document being edited, shown by the integrated browser on the Preview page.</p></body></html>\n";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  settings()->Flags40 &= ~kShown;
  window->browserPreview().updateWebBrowserPanel(0);
  window->MainPageControl->setCurrentWidget(window->PreviewSheet);
  EXPECT_TRUE(window->PreviewDock->isAncestorOf(window->browserDock));
  QPointer<WebBrowserControl> browser(window->browserPreview().webBrowser);
  ASSERT_TRUE(waitFor("the preview of the document", [&] {
    return browser && !browser->isBusy() && browser->title() == QLatin1String("Previewed Document");
  }));
  EXPECT_TRUE(window->browserDock->isVisible());
  EXPECT_FALSE(saveScreenshot(window, "browser-preview-page").empty());
  window->MainPageControl->setCurrentWidget(window->editorsPage);
  window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Right, 500);
}

// A document brought forward while the browser loads a page (one the server holds back) asks for
// its preview then: the browser shows it once that page is in.
TEST_F(BrowserPanelReal, APreviewAskedWhileAPageLoadsIsShownOnceThePageIsIn) {
  settings()->Flags5 &= ~0xC00u;
  settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode;
  settings()->Flags40 |= kShown;
  window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Right, 500);
  window->browserPreview().updateWebBrowserPanel(0x8);
  QPointer<WebBrowserControl> browser(window->browserPreview().webBrowser);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(window->WBMainPanel->isVisible());
  // The browser goes to a page the server holds back.
  const std::u16string held = http("/held.html").toStdU16String();
  window->updatePreview(held.c_str(), 0);
  ASSERT_TRUE(waitFor("the held page's request", [&] { return served("/held.html") > 0; }));
  ASSERT_TRUE(browser && browser->isBusy());
  // Meanwhile a document opens in a new tab, which comes forward and asks for its preview.
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"<!DOCTYPE html>\n<html><head><title>Previewed After The Held Page</title></head>\n"
                 u"<body><h1>Asked for while a page loaded</h1><p>Shown once that page was in.</p></body></html>\n";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  ASSERT_EQ(window->currentDocument(), request.newDocument);
  // The server lets the page go: once it is in, the browser shows the document's preview copy.
  writeFileBytes(folder->path() / "release", "");
  ASSERT_TRUE(waitFor("the document's preview after the held page", [&] {
    return !browser || (!browser->isBusy() && browser->title() == QLatin1String("Previewed After The Held Page"));
  }));
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->location().toLocalFile().toStdU16String(), request.newDocument->previewCopyPath.toU16String());
  EXPECT_TRUE(window->browserPreview().browserNavigated);
  EXPECT_FALSE(saveScreenshot(window, "browser-preview-after-held-page").empty());
}

TEST_F(BrowserPanelReal, ClosingThePageWindowIsRefusedUnlessShuttingDown) {
  // A page's window.close() reaches the control.
  QWidget holder;
  auto* control = new QtWebBrowserControl(&holder);
  bool asked = false;
  QObject::connect(control, &WebBrowserControl::closeRequested, [&] { asked = true; });
  control->view()->resize(200, 200);
  control->navigate(http("/rewritten.html").replace(QLatin1String("rewritten"), QLatin1String("closing")));
  QPointer<QtWebBrowserControl> kept(control);
  waitFor("the closing page to load", [&] { return !kept->isBusy(); });
  static_cast<QWebEngineView*>(control->view())->page()->runJavaScript(QStringLiteral("window.close();"));
  ASSERT_TRUE(waitFor("the page's close request", [&] { return asked; }));
  // The window refuses it with the box; the browser stays.
  browseMode();
  ScriptedPresenter boxes;
  QPointer<WebBrowserControl> browser(window->browserPreview().webBrowser);
  emit browser->closeRequested();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Trying To Close Browser");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Browser is not allowed to close.");
  QCoreApplication::processEvents();
  EXPECT_TRUE(browser);
  // Shutting down, it goes.
  started->app->engineState->shuttingDown = 1;
  emit browser->closeRequested();
  waitFor("the browser to go at shut-down", [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !browser;
  });
  started->app->engineState->shuttingDown = 0;
  EXPECT_FALSE(browser);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

}  // namespace
}  // namespace orvane::test
