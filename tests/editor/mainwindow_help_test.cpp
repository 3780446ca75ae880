// The main window's help pieces over the recording fake engine and scripted boxes: the report on the
// clipboard, the dynamic help item and status text, the configuration-file commands, the path
// commands and the link under the caret.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>

#include <memory>

#include <curl/curl.h>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/help/helpcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "editor/statusbar/statustext.h"
#include "editor/tools/toolcommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xdg = new ScopedXdgHome;
    qtApp();
    presenter = new RecordingPresenter;
    engine = new FakeEngine;
    app = makeSettingsApplication().release();
    useFakeEngineModule();
    window = new MainWindow;
    destroySplashWindow();
    StatusText::setTickSourceForTesting([] { return now; });
  }
  static void TearDownTestSuite() {
    app->engineState->onlineHelpItem = nullptr;
    app->engineState->engineModule = nullptr;
    delete window;
    MainWindow::setEngineLoaderForTesting({});
    StatusText::setTickSourceForTesting({});
    delete app;
    delete engine;
    delete presenter;
    delete xdg;
  }
  void SetUp() override {
    now += 10000;  // no status hold of an earlier test
    StatusText::resetHoldForTesting();
    presenter->boxes.clear();
    engine->clearCalls();
    window->setStatusBarText(u"start", 0);
  }
  QString status() const { return window->StatusTextStatusBarLabel->text(); }

  static inline ScopedXdgHome* xdg = nullptr;
  static inline RecordingPresenter* presenter = nullptr;
  static inline FakeEngine* engine = nullptr;
  static inline EditorApplication* app = nullptr;
  static inline MainWindow* window = nullptr;
  static inline uint64_t now = 1000000;
};

TEST_F(HelpTest, ProgramInfoGoesToTheClipboardAndIsAnnounced) {
  engine->answerText("QELGetString3W", 17000, u"fake engine 1.0");
  window->helpCommands().copyProgramInfoToClipboard();
  const QString report = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(report.startsWith(QStringLiteral("PROGRAM NAME: Orvane\nVERSIONSTRING: 2018\n"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("PLATFORM: Linux\nDLLVERSIONSTRING: fake engine 1.0\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("\nQt: v") + QString::fromLatin1(qVersion()) + u'\n'));
  EXPECT_TRUE(report.contains(QStringLiteral("\nCRASH HANDLER: NO\n")));
  // The network library's line names libcurl and the TLS library it was built with.
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  EXPECT_TRUE(report.contains(QStringLiteral("\nNETWORK LIBRARY: libcurl %1, TLS: %2\n")
                                  .arg(QString::fromLatin1(curl->version), QString::fromLatin1(curl->ssl_version))))
      << report.toStdString();
  EXPECT_TRUE(report.endsWith(QStringLiteral("DEBUG LOG FILENAME: (not enabled)\n")));
  ASSERT_EQ(presenter->boxes.size(), 1u);
  EXPECT_EQ(presenter->boxes[0].caption, u"Orvane: Information Copied");
  EXPECT_EQ(presenter->boxes[0].instruction, u"Program information has been copied.");
  EXPECT_NE(presenter->boxes[0].content.find(u"copied to the clipboard."), std::u16string::npos);
}

TEST_F(HelpTest, DynamicHelpItemCaptionStatusAndSwitch) {
  QAction item(nullptr);
  app->engineState->onlineHelpItem = &item;
  EditorSettings* settings = appSettings();
  ASSERT_NE(settings, nullptr);
  window->updateDynamicHelpPane();
  EXPECT_EQ(item.text(), QStringLiteral("Dynamic Help"));

  engine->answer("QELGetInteger4EZW", 21007, 1);
  engine->answerText("QELGetString5W", 24009, u"a paragraph");
  EXPECT_FALSE(window->helpCommands().findDynamicHelpItem(u"<q>", 1, 0));
  EXPECT_TRUE(window->helpCommands().findDynamicHelpItem(u"</p>", 0, 0));
  window->updateDynamicHelpPane();
  EXPECT_EQ(item.text(), QStringLiteral("p (F1)"));
  EXPECT_EQ(status(), QStringLiteral("p: a paragraph"));

  settings->Flags5 &= ~EditorSettings::kDynamicHelp;
  window->setupDynamicHelpTimer();
  EXPECT_FALSE(item.isVisible());
  EXPECT_FALSE(window->dynamicHelpTimerEnabled());
  settings->Flags5 |= EditorSettings::kDynamicHelp;
  window->setupDynamicHelpTimer();
  EXPECT_TRUE(item.isVisible());
  EXPECT_TRUE(window->dynamicHelpTimerEnabled());
  EXPECT_EQ(item.text(), QStringLiteral("p (F1)"));  // until the next hit
  window->updateDynamicHelpPane();
  EXPECT_EQ(item.text(), QStringLiteral("Dynamic Help"));  // the kind was reset
  app->engineState->onlineHelpItem = nullptr;
}

// Dynamic help follows the caret without a timer running while nothing moves: a caret move, a
// change of focus and a change of document are each looked at once, shortly after.
TEST_F(HelpTest, DynamicHelpFollowsTheCaretAndRestsWhenItRests) {
  QAction item(nullptr);
  app->engineState->onlineHelpItem = &item;
  appSettings()->Flags5 |= EditorSettings::kDynamicHelp;
  engine->answer("QELGetInteger4EZW", 21007, 1);
  window->setupDynamicHelpTimer();
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"<table>\n  <td>";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  // Waits for the caption the look should leave, giving up after two minutes.
  auto captionBecomes = [&](const QString& caption) {
    QElapsedTimer clock;
    clock.start();
    while (item.text() != caption && clock.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return item.text() == caption;
  };
  // Once the look is done its timer rests: a look never starts another of its own. (A focus change
  // that arrives late on a loaded machine starts one more look, which rests in turn; a look that
  // re-armed itself would never rest.) Waits for the rest, giving up after two minutes.
  auto timerRests = [&] {
    QElapsedTimer clock;
    clock.start();
    while (window->helpCommands().dynamicHelpTimer->isActive() && clock.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return !window->helpCommands().dynamicHelpTimer->isActive();
  };
  auto moveCaret = [view](int line, int index) { view->setCursorPosition(line, index); };
  moveCaret(0, 3);
  EXPECT_TRUE(captionBecomes(QStringLiteral("table (F1)"))) << item.text().toStdString();
  EXPECT_TRUE(timerRests()) << "the dynamic help timer never stopped after the look";
  EXPECT_EQ(item.text(), QStringLiteral("table (F1)"));
  EXPECT_TRUE(window->dynamicHelpTimerEnabled());
  moveCaret(1, 4);
  EXPECT_TRUE(captionBecomes(QStringLiteral("td (F1)"))) << item.text().toStdString();
  EXPECT_TRUE(timerRests()) << "the dynamic help timer never stopped after the look";
  EXPECT_EQ(item.text(), QStringLiteral("td (F1)"));

  // Paused (as around the exit sequence), a move is not looked at; resumed, it is caught up.
  window->setDynamicHelpTimerEnabled(false);
  moveCaret(0, 2);
  EXPECT_FALSE(window->helpCommands().dynamicHelpTimer->isActive());
  window->setDynamicHelpTimerEnabled(true);
  EXPECT_TRUE(captionBecomes(QStringLiteral("table (F1)"))) << item.text().toStdString();

  // Switched off, moves start no look at all.
  appSettings()->Flags5 &= ~EditorSettings::kDynamicHelp;
  window->setupDynamicHelpTimer();
  moveCaret(1, 3);
  EXPECT_FALSE(window->helpCommands().dynamicHelpTimer->isActive());
  EXPECT_FALSE(window->dynamicHelpTimerEnabled());
  appSettings()->Flags5 |= EditorSettings::kDynamicHelp;
  request.newDocument->editDocument->setModified(false);
  window->CloseALLFiles(0x2 | 0x8);
  app->engineState->onlineHelpItem = nullptr;
}

TEST_F(HelpTest, PathCommands) {
  Document untitled(nullptr);
  window->toolCommands().copyDocumentPathToClipboard(&untitled);
  EXPECT_EQ(status(), QStringLiteral("Path NOT copied. Is a full path available?"));
  window->toolCommands().openDocumentFolder(&untitled);
  EXPECT_EQ(status(), QStringLiteral("Can't get the path. Is a full path available?"));

  Document web(nullptr);
  web.flags |= Document::kBrowserSource;
  web.baseAddress.setString(u"https://a.example/page.html");
  now += 10000;
  window->toolCommands().copyDocumentPathToClipboard(&web);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://a.example/page.html"));
  EXPECT_EQ(status(), QStringLiteral("Path copied."));
  now += 10000;
  window->toolCommands().openDocumentFolder(&web);
  EXPECT_EQ(status(), QStringLiteral("Not a local file."));

  Document local(nullptr);
  local.hasFilePath = true;
  local.filePath.setString(u"/a.html");
  now += 10000;
  window->toolCommands().openDocumentFolder(&local);  // no desktop opener installed: nothing opens
  EXPECT_EQ(status(), QStringLiteral("Opened \"/\"."));
  window->toolCommands().copyDocumentPathToClipboard(nullptr);
  window->toolCommands().openDocumentFolder(nullptr);
}

TEST_F(HelpTest, ConfigurationFileCommands) {
  engine->answerNullText("QELGetStringW", 7073);
  window->optionsCommands().editLinkCheckerConfiguration();
  engine->answerText("QELGetStringW", 7080, u"");
  window->optionsCommands().editTidyProfiles();
  EXPECT_EQ(engine->callsOf("QELGetStringW").size(), 2u);
  window->optionsCommands().reloadMessageIdConfiguration();
  const auto calls = engine->callsOf("QELHTMLConfiguration");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("1048576"), std::string::npos) << calls[0];
}

TEST_F(HelpTest, LinkUnderTheCaretIsCopied) {
  EditView* view = window->primaryView;
  ASSERT_NE(view, nullptr);
  view->setText(QStringLiteral("first\nsee https://a.example/?a=1&amp;b=2 now"));
  view->setCursorPosition(1, 10);
  StrStoreW link{0, size_t(0)};
  window->toolCommands().getLinkAtCaret(&link, view, 0);
  EXPECT_EQ(link.toU16String(), u"https://a.example/?a=1&b=2");
  window->toolCommands().getLinkAtCaret(&link, view, 1);
  EXPECT_EQ(link.toU16String(), u"https://a.example/?a=1&amp;b=2");
  window->toolCommands().getLinkAtCaret(&link, nullptr, 0);
  EXPECT_TRUE(link.toU16String().empty());
  window->toolCommands().copyLinkAtCaret(view, 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://a.example/?a=1&b=2"));
  EXPECT_EQ(status(), QStringLiteral("Copied: https://a.example/?a=1&b=2"));
  view->setCursorPosition(1, 3);  // the space before the address
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  window->toolCommands().copyLinkAtCaret(view, 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  view->setText(QString());
}

TEST_F(HelpTest, HelpCommandsEachShowOnePage) {
  for (auto handler : {&HelpCommands::showHelpContents, &HelpCommands::showToolsHelp, &HelpCommands::showOnlineHelp,
                       &HelpCommands::openHomePage, &HelpCommands::openSupportPage, &HelpCommands::openWhatsNewPage,
                       &HelpCommands::openHtml5Specification, &HelpCommands::openCssHomePage,
                       &HelpCommands::openXhtml11Specification, &HelpCommands::openWcag20Guidelines,
                       &HelpCommands::openSection508Page})
    (window->helpCommands().*handler)();
  const auto calls = engine->calls();
  ASSERT_EQ(calls.size(), 11u);
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("QELDisplayHelpW(", 0), 0u) << call;
  EXPECT_NE(calls[0].find("35002, \"getting_started.htm\""), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("35002, \"tools.htm\""), std::string::npos) << calls[1];
  EXPECT_NE(calls[10].find("35001, \"https://www.section508.gov/?source=Tarnwick\""), std::string::npos) << calls[10];
  EXPECT_EQ(status(), QStringLiteral("start"));  // no status text
}

TEST_F(HelpTest, DynamicHelpPageByOptionAndHit) {
  EditorSettings* settings = appSettings();
  settings->Flags5 &= ~EditorSettings::kDynamicHelp;
  window->setupDynamicHelpTimer();  // off: nothing recognised
  window->helpCommands().openDynamicHelpPage();
  EXPECT_EQ(status(), QStringLiteral("Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' to turn it on."));
  settings->Flags5 |= EditorSettings::kDynamicHelp;
  window->setupDynamicHelpTimer();
  now += 10000;
  window->helpCommands().openDynamicHelpPage();
  EXPECT_EQ(status(), QStringLiteral("Move cursor near a recognized tag or CSS property before using dynamic help."));
  EXPECT_TRUE(engine->callsOf("QELDisplayHelpW").empty());
  engine->answer("QELGetInteger4EZW", 21007, 1);
  ASSERT_TRUE(window->helpCommands().findDynamicHelpItem(u"<p>", 0, 0));
  now += 10000;
  window->helpCommands().openDynamicHelpPage();
  const auto shown = engine->callsOf("QELDisplayHelpW");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("35001"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("h=p"), std::string::npos) << shown[0];
}

TEST_F(HelpTest, AskQuestion) {
  window->helpCommands().askQuestion();
  EXPECT_EQ(status(), QStringLiteral("Opening web page to ask a question, please wait..."));
  const auto shown = engine->callsOf("QELDisplayHelpW");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("s=Ask+a+Question"), std::string::npos) << shown[0];
}

}  // namespace
}  // namespace orvane::test
