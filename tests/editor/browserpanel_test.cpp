// The integrated browser's panel and commands over a recording browser in the started main window:
// the address history, the automatic refresh's refusals and its one-second rule, the main page
// control's pages with the panel's docking, F8, Quick Dock, the navigation buttons, the page
// source copied into the WB Source document, Open Link in Browser and the maximise command
// through the deferred-command queue.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "platform/registry.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// A browser that records what it is asked and answers from its fields.
class FakeBrowser : public WebBrowserControl {
 public:
  std::vector<QString> navigations, finds;
  int refreshes = 0, stops = 0, saves = 0;
  bool busy = false, complete = true, back = false, forward = false;
  bool saveFinishes = true;  // false: the page source cannot be written
  // Set: the save processes events until release is true, as the browser engine does while it
  // writes a page on a busy machine, and then writes the source it was asked for.
  bool slowSave = false, release = false, leftPage = false;
  QUrl shown;
  std::string source = "<html><title>t</title><p>source";
  bool isBusy() const override { return busy; }
  void stop() override { ++stops; }
  bool isPageComplete() const override { return complete; }
  void navigate(const QString& address) override {
    navigations.push_back(address);
    shown = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
  }
  void refresh() override { ++refreshes; }
  bool canGoBack() const override { return back; }
  bool canGoForward() const override { return forward; }
  QUrl location() const override { return shown; }
  bool findText(const QString& text) override {
    finds.push_back(text);
    return true;
  }
  bool saveSource(const QString& path) override {
    ++saves;
    leftPage = false;
    const std::string text = source;
    const QUrl page = shown;
    if (slowSave) {
      QPointer<FakeBrowser> self(this);
      while (self && !release) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (!self) return false;
    }
    if (busy && shown != page) {
      // Another page started loading meanwhile.
      leftPage = true;
      return false;
    }
    if (!saveFinishes) return false;
    writeFileBytes(path.toStdString(), text);
    return true;
  }
  bool sourceSaveLeftPage() const override { return leftPage; }
};

class TestWindow : public MainWindow {
 public:
  std::vector<int> validations;  // the frame's validate flags
  std::vector<Document*> validated;
  bool active = true;
  bool refuseHistory = false;
  int maximized = 0;
  std::filesystem::path copyFolder;
  int validate(QObject*, Document*, int, int flags, ValidationDone then) override {
    validations.push_back(flags);
    validated.push_back(currentDocument());
    if (then) then(0);
    return 0;
  }
  bool programIsActiveApplication() const override { return active; }
  bool addBrowserHistoryEntry(const std::u16string& address) override {
    return !refuseHistory && MainWindow::addBrowserHistoryEntry(address);
  }
  void maximizeWebBrowserPanel() override {
    ++maximized;
    MainWindow::maximizeWebBrowserPanel();
  }
  int writePreviewCopy(Document* document) override {
    const auto path = copyFolder / ("~orv_wb_" + std::to_string(reinterpret_cast<uintptr_t>(document)) + ".html");
    writeFileBytes(path, "<title>copy</title>");
    document->previewCopyPath.setString(path.u16string().c_str());
    return 0;
  }
};

constexpr uint32_t kShown = 0x100000;

class BrowserPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<TestWindow>;
    window = started->window;
    window->resize(1000, 700);
    waitForStartUp(*window, StartShow::Shown);
    StatusText::setTickSourceForTesting([] { return tick; });
  }
  static void TearDownTestSuite() {
    StatusText::setTickSourceForTesting({});
    BrowserPreview::setWebBrowserFactory({});
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    window->validations.clear();
    window->validated.clear();
    window->copyFolder = dir.path();
    window->active = true;
    window->refuseHistory = false;
    settings()->Flags5 &= ~0xC00u;
    settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode | EditorSettings::kBrowserAutoValidate;
    settings()->Flags2V45 &= ~EditorSettings::kBrowserAutoRefresh;
    started->app->engineState->commandQueue.clear();
    BrowserPreview::setWebBrowserFactory([this](QWidget*) {
      browser = new FakeBrowser;
      return browser;
    });
    tick += 10000;
  }
  void TearDown() override {
    window->MainPageControl->setCurrentWidget(window->editorsPage);
    settings()->Flags40 &= ~kShown;
    window->browserPreview().updateWebBrowserPanel(0);
    window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Right, 0);
    delete window->browserPreview().webBrowser;
    window->browserPreview().webBrowser = nullptr;
    window->browserPreview().browserNavigated = false;
    window->browserPreview().lastSourceUrl.clear();
    window->browserPreview().lastAutoRefreshValid = false;
    window->browserPreview().sourcePending = false;
    window->browserPreview().sourceWanted = 0;
    window->browserPreview().previewPending = false;
  }
  static EditorSettings* settings() { return appSettings(); }
  // The browser shown (and made) in the mode asked for.
  void showBrowser(bool preview) {
    settings()->Flags2V45 = preview ? (settings()->Flags2V45 | EditorSettings::kBrowserPreviewMode)
                                    : (settings()->Flags2V45 & ~EditorSettings::kBrowserPreviewMode);
    settings()->Flags40 |= kShown;
    window->browserPreview().updateWebBrowserPanel(0);
    ASSERT_NE(browser, nullptr);
  }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  QAction* item(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  QWidget* page() { return window->MainPageControl->currentWidget(); }
  std::u16string statusText() { return window->StatusTextStatusBarLabel->text().toStdU16String(); }
  std::vector<std::u16string> history() {
    std::vector<std::u16string> out;
    const StringArrayStoreW& list = settings()->OpenInWebBrowser;
    for (uint32_t i = 0; i < list.inarray; ++i) out.push_back(list.items[i]->text.toU16String());
    return out;
  }

  static inline StartedWindow<TestWindow>* started = nullptr;
  static inline TestWindow* window = nullptr;
  static inline uint64_t tick = 100000;
  FakeBrowser* browser = nullptr;
  TempDir dir;
  ScriptedPresenter boxes;
};

// ---- The address box and its history ----

TEST_F(BrowserPanelTest, GoKeepsAHistoryOfTwentyAddresses) {
  showBrowser(false);
  settings()->OpenInWebBrowser.clear();
  auto go = [&](const QString& address) {
    window->WBOpenCombo->setEditText(address);
    window->browserPanelCommands().WBGoButton->trigger();
  };
  go(QStringLiteral("https://example.org/a.html"));
  go(QStringLiteral("https://example.org/b.html"));
  // The same address in other letter case moves up: one entry, the new spelling.
  go(QStringLiteral("HTTPS://EXAMPLE.ORG/A.HTML"));
  EXPECT_EQ(history(), (std::vector<std::u16string>{u"HTTPS://EXAMPLE.ORG/A.HTML", u"https://example.org/b.html"}));
  EXPECT_EQ(window->WBOpenCombo->count(), 2);
  EXPECT_EQ(statusText(), u"Navigating to: HTTPS://EXAMPLE.ORG/A.HTML");
  ASSERT_FALSE(browser->navigations.empty());
  EXPECT_EQ(browser->navigations.back(), QStringLiteral("HTTPS://EXAMPLE.ORG/A.HTML"));
  // The 21st distinct address pushes the oldest out.
  for (int i = 0; i < 18; ++i) go(QStringLiteral("https://example.org/%1.html").arg(i));
  ASSERT_EQ(history().size(), 20u);
  EXPECT_EQ(history().back(), u"https://example.org/b.html");
  go(QStringLiteral("https://example.org/last.html"));
  ASSERT_EQ(history().size(), 20u);
  EXPECT_EQ(history().front(), u"https://example.org/last.html");
  EXPECT_EQ(history().back(), u"HTTPS://EXAMPLE.ORG/A.HTML");
  // Saved as a whole to the registry list.
  StringArrayStoreW saved;
  saved.maxCount = 20;
  ASSERT_TRUE(saved.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER,
                                     u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenInWebBrowser", -1, 0));
  EXPECT_EQ(saved.inarray, 20u);

  // A refused add says so and still navigates.
  window->refuseHistory = true;
  const size_t before = browser->navigations.size();
  go(QStringLiteral("https://example.org/refused.html"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"addString() Error");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Error");
  EXPECT_EQ(browser->navigations.size(), before + 1);

  // Reset empties the drop-down and the registry list but keeps the box's text.
  window->WBOpenCombo->setEditText(QStringLiteral("typed"));
  item("WBOptionsClearHistory")->trigger();
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(window->WBOpenCombo->count(), 0);
  EXPECT_EQ(window->WBOpenCombo->currentText(), QStringLiteral("typed"));
  EXPECT_EQ(statusText(), u"Cleared integrated web browser history.");
  StringArrayStoreW empty;
  empty.maxCount = 20;
  empty.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER,
                         u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenInWebBrowser", -1, 0);
  EXPECT_EQ(empty.inarray, 0u);
}

TEST_F(BrowserPanelTest, OpenLinkInBrowserOpensPagesOnly) {
  showBrowser(true);
  QAction link;
  link.setProperty("linkAddress", QStringLiteral("javascript:alert(1)"));
  browser->navigations.clear();
  window->browserPanelCommands().openLinkInBrowser(&link);
  EXPECT_TRUE(browser->navigations.empty());
  EXPECT_TRUE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  for (const char* address : {"https://example.org/page.html", "file:///srv/site/index.html"}) {
    link.setProperty("linkAddress", QString::fromLatin1(address));
    window->browserPanelCommands().openLinkInBrowser(&link);
    ASSERT_FALSE(browser->navigations.empty()) << address;
    EXPECT_EQ(browser->navigations.back(), QString::fromLatin1(address));
    EXPECT_FALSE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode) << address;
  }
}

// ---- The automatic refresh ----

TEST_F(BrowserPanelTest, AutomaticRefreshRefusalsAndTheOneSecondRule) {
  Document* document = openText(u"<p>text</p>");
  showBrowser(true);
  settings()->Flags2V45 |= EditorSettings::kBrowserAutoRefresh;
  ASSERT_TRUE(window->browserPreview().browserNavigated);
  // A refresh reloads the copy shown.
  auto refreshed = [&](int flags) {
    const int before = browser->refreshes;
    const bool answer = window->browserPreview().autoRefreshPreview(nullptr, flags);
    EXPECT_EQ(answer, browser->refreshes > before);
    return answer;
  };
  struct Refusal {
    const char* name;
    std::function<void()> set, reset;
  };
  RuntimeState* state = started->app->engineState;
  const Refusal refusals[] = {
      {"not navigated", [&] { window->browserPreview().browserNavigated = false; }, [&] { window->browserPreview().browserNavigated = true; }},
      {"engine dialog", [&] { ++window->engineDialogCount(); }, [&] { --window->engineDialogCount(); }},
      {"browse mode", [&] { settings()->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode; },
       [&] { settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode; }},
      {"no auto refresh", [&] { settings()->Flags2V45 &= ~EditorSettings::kBrowserAutoRefresh; },
       [&] { settings()->Flags2V45 |= EditorSettings::kBrowserAutoRefresh; }},
      {"browser hidden", [&] { settings()->Flags40 &= ~kShown; }, [&] { settings()->Flags40 |= kShown; }},
      {"not active", [&] { window->active = false; }, [&] { window->active = true; }},
      {"busy", [&] { browser->busy = true; }, [&] { browser->busy = false; }},
      {"WB Source current", [&] { document->flags |= Document::kBrowserSource; },
       [&] { document->flags &= ~Document::kBrowserSource; }},
      {"not previewable", [&] { document->hasFilePath = true; }, [&] { document->hasFilePath = false; }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    r.set();
    EXPECT_FALSE(refreshed(0));
    r.reset();
  }
  // The skip mark refuses one attempt and goes.
  state->setStateFlags(RuntimeState::kSkipPreviewRefresh);
  EXPECT_FALSE(refreshed(0));
  EXPECT_FALSE(state->hasStateFlags(RuntimeState::kSkipPreviewRefresh));
  // Without automatic refresh a forced one still runs.
  settings()->Flags2V45 &= ~EditorSettings::kBrowserAutoRefresh;
  EXPECT_TRUE(refreshed(1));
  settings()->Flags2V45 |= EditorSettings::kBrowserAutoRefresh;
  // At most once a second, counted from the last automatic refresh.
  tick += 999;
  EXPECT_FALSE(refreshed(0));
  tick += 1;
  EXPECT_TRUE(refreshed(0));
  tick += 500;
  EXPECT_FALSE(refreshed(1));
  // The timer's tick refreshes through the same rules.
  tick += 1000;
  window->browserPreview().onWebBrowserRefreshTick();
  EXPECT_EQ(window->browserPreview().lastAutoRefreshTick, tick);
}

// ---- The pages and the docks ----

TEST_F(BrowserPanelTest, PagesDockThePanelAndSetTheMode) {
  openText(u"<p>page</p>");
  QTabWidget* pages = window->MainPageControl;
  // The Preview page shows the hidden browser in preview mode, as its page.
  settings()->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode;
  pages->setCurrentWidget(window->PreviewSheet);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  EXPECT_TRUE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  EXPECT_TRUE(window->PreviewDock->isAncestorOf(window->browserDock));
  EXPECT_TRUE(window->browserDock->isVisible());
  ASSERT_NE(browser, nullptr);
  EXPECT_FALSE(browser->navigations.empty());
  // In preview mode Back and Forward stay enabled whatever the browser's history says.
  browser->back = browser->forward = false;
  emit browser->commandStateChanged();
  EXPECT_TRUE(window->WBBackBtn->isEnabled());
  EXPECT_TRUE(window->WBForwardBtn->isEnabled());
  EXPECT_EQ(window->WBBackBtn->text(), QStringLiteral("Preview Previous Document"));
  // The Browser page: browse mode, the panel moves there; Back follows the browser.
  pages->setCurrentWidget(window->BrowserSheet);
  EXPECT_FALSE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  EXPECT_TRUE(window->BrowserDock->isAncestorOf(window->browserDock));
  EXPECT_EQ(window->WBBackBtn->text(), QStringLiteral("Back"));
  emit browser->commandStateChanged();
  EXPECT_FALSE(window->WBBackBtn->isEnabled());
  browser->back = true;
  emit browser->commandStateChanged();
  EXPECT_TRUE(window->WBBackBtn->isEnabled());
  // "&Preview Mode" while on the Browser page selects the Preview page.
  item("WBOptionsPreview")->trigger();
  EXPECT_EQ(page(), window->PreviewSheet);
  EXPECT_TRUE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode);

  // F8 with the panel as a page: between that page and the last editor page.
  pages->setCurrentWidget(window->editorsPage);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  item("ViewWebBrowser")->trigger();
  EXPECT_EQ(page(), window->PreviewSheet);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  EXPECT_TRUE(item("ViewWebBrowser")->isChecked());
  item("ViewWebBrowser")->trigger();
  EXPECT_EQ(page(), window->editorsPage);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  EXPECT_FALSE(item("ViewWebBrowser")->isChecked());
  // Quick Dock marks where the panel is.
  QMenu* quick = window->findChild<QMenu*>(QStringLiteral("WBOptionsQuickDockSubmenu"));
  ASSERT_NE(quick, nullptr);
  auto marked = [&] {
    emit quick->aboutToShow();
    std::string names;
    for (QAction* a : quick->actions())
      if (a->isChecked()) names += a->objectName().toStdString();
    return names;
  };
  EXPECT_EQ(marked(), "WBOptionsQuickDockTab");
  item("WBOptionsQuickDockLeft")->trigger();
  EXPECT_EQ(marked(), "WBOptionsQuickDockLeft");
  EXPECT_EQ(window->dockWidgetArea(window->browserDock), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(window->browserDock->isVisible());
  item("WBOptionsQuickDockBottom")->trigger();
  EXPECT_EQ(marked(), "WBOptionsQuickDockBottom");
  item("WBOptionsQuickDockUndock")->trigger();
  EXPECT_EQ(marked(), "WBOptionsQuickDockUndock");
  EXPECT_TRUE(window->browserDock->isFloating());
  item("WBOptionsQuickDockTab")->trigger();
  EXPECT_EQ(marked(), "WBOptionsQuickDockTab");
  EXPECT_EQ(page(), window->PreviewSheet);
  // F8 on a docked panel hides it; the close button's hiding clears the setting too.
  item("WBOptionsQuickDockRight")->trigger();
  EXPECT_EQ(page(), window->PreviewSheet);  // the page stays, now empty of the panel
  pages->setCurrentWidget(window->editorsPage);
  item("ViewWebBrowser")->trigger();
  EXPECT_FALSE(settings()->Flags40 & kShown);
  EXPECT_TRUE(window->browserDock->isHidden());
  item("ViewWebBrowser")->trigger();
  EXPECT_TRUE(settings()->Flags40 & kShown);
  window->browserDock->close();
  EXPECT_FALSE(settings()->Flags40 & kShown);
}

TEST_F(BrowserPanelTest, SplitPagesShowTheBrowserBesideTheEditors) {
  openText(u"<p>split</p>");
  QTabWidget* pages = window->MainPageControl;
  settings()->Flags2V45 &= ~EditorSettings::kBrowserPreviewMode;
  // Vertical Split with the browser hidden: shown to the right in preview mode, with the note.
  pages->setCurrentWidget(window->VertPreviewSheet);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  EXPECT_TRUE(settings()->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  EXPECT_EQ(window->dockWidgetArea(window->browserDock), Qt::RightDockWidgetArea);
  EXPECT_TRUE(window->VertPreviewSheet->isAncestorOf(window->primaryView));
  EXPECT_EQ(statusText(), u"The browser is in preview mode; change to browse mode to browse the Internet while "
                          u"checking the source.");
  EXPECT_EQ(window->lastEditorPage, window->VertPreviewSheet);
  // Back to the Editor page: the editors come along and the browser, still right, is hidden.
  pages->setCurrentWidget(window->editorsPage);
  EXPECT_TRUE(window->editorsPage->isAncestorOf(window->primaryView));
  EXPECT_FALSE(settings()->Flags40 & kShown);
  EXPECT_TRUE(window->browserDock->isHidden());
  // Horizontal Split docks it below; moved elsewhere by the user, it stays when the Editor page
  // comes back.
  pages->setCurrentWidget(window->HorzPreviewSheet);
  EXPECT_EQ(window->dockWidgetArea(window->browserDock), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Left, 200);
  pages->setCurrentWidget(window->editorsPage);
  EXPECT_TRUE(settings()->Flags40 & kShown);
  EXPECT_FALSE(window->browserDock->isHidden());
  // The panel is maximised in its dock at once and again from the deferred-command queue.
  started->app->engineState->commandQueue.clear();
  window->maximized = 0;
  pages->setCurrentWidget(window->HorzPreviewSheet);
  for (int i = 0; i < 5; ++i) processDeferredCommands();
  EXPECT_EQ(window->maximized, 2);
}

// ---- The page source ----

TEST_F(BrowserPanelTest, PageSourceBecomesTheWBSourceDocument) {
  showBrowser(false);
  Document* page = openText(u"<p>mine</p>");
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/a.html"));
  browser->source = "<html><title>A</title><p>served a";
  // Browse mode with automatic validation: the WB Source tab comes forward and is validated.
  emit browser->documentComplete(true);
  Document* source = window->browserPreview().getWBSourceDocument(nullptr, 0x2);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->editDocument->text(), u"<html><title>A</title><p>served a");
  EXPECT_EQ(source->fileName.toU16String(), u"http://127.0.0.1:1/a.html");
  EXPECT_FALSE(source->editDocument->modified());
  EXPECT_FALSE(source->editDocument->readOnly());
  EXPECT_EQ(window->currentDocument(), source);
  EXPECT_EQ(window->validations, std::vector<int>{0x41});
  EXPECT_EQ(window->WBOpenCombo->currentText(), QStringLiteral("http://127.0.0.1:1/a.html"));
  // The same address again, not forced: nothing is copied or validated.
  browser->source = "<p>changed behind";
  emit browser->documentComplete(true);
  EXPECT_EQ(source->editDocument->text(), u"<html><title>A</title><p>served a");
  EXPECT_EQ(window->validations.size(), 1u);
  // Forced (the Refresh button): copied again.
  EXPECT_EQ(window->copyPageSource(nullptr, 2), 0);
  EXPECT_EQ(source->editDocument->text(), u"<p>changed behind");
  // A busy or unfinished browser gives up the finished-page call.
  browser->busy = true;
  EXPECT_EQ(window->copyPageSource(nullptr, 1), 2);
  browser->busy = false;
  browser->complete = false;
  EXPECT_EQ(window->copyPageSource(nullptr, 1), 1);
  browser->complete = true;
  // Edited by the user, it stays as an ordinary untitled document; a new tab takes the next page.
  source->editDocument->setText(u"<p>my edits");
  source->editDocument->setModified(true);
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/b.html"));
  browser->source = "<p>served b";
  emit browser->documentComplete(true);
  EXPECT_EQ(source->editDocument->text(), u"<p>my edits");
  EXPECT_FALSE(source->flags & Document::kBrowserSource);
  EXPECT_TRUE(source->flags & Document::kFormerBrowserSource);
  EXPECT_TRUE(source->fileName.isEmpty());
  ASSERT_NE(source->webOptions, nullptr);
  Document* next = window->browserPreview().getWBSourceDocument(nullptr, 0x2);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, source);
  EXPECT_EQ(next->editDocument->text(), u"<p>served b");
  // A save that does not finish: the status text, the document as it was.
  browser->saveFinishes = false;
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/c.html"));
  EXPECT_EQ(window->copyPageSource(nullptr, 1), -4);
  EXPECT_EQ(statusText(), u"Error loading browser source. More: WBSaveHtmlToStream() failed.");
  EXPECT_EQ(next->editDocument->text(), u"<p>served b");
  EXPECT_EQ(next->fileName.toU16String(), u"http://127.0.0.1:1/b.html");
  // Preview mode validates nothing.
  browser->saveFinishes = true;
  settings()->Flags2V45 |= EditorSettings::kBrowserPreviewMode;
  window->windowTabs().selectTabWork(nullptr, page, 0);
  window->validations.clear();
  emit browser->documentComplete(true);
  EXPECT_TRUE(window->validations.empty());
  EXPECT_EQ(window->currentDocument(), page);
  // The toolbar's source command brings the WB Source tab forward.
  window->browserPanelCommands().browserSourceAction->trigger();
  EXPECT_EQ(window->currentDocument(), next);
}

// Waits, processing events, until done answers true; false (and a failure naming the event) when it
// never does.
bool waitForEvent(const char* event, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kWindowEventWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (done()) return true;
  ADD_FAILURE() << "gave up waiting for " << event;
  return false;
}

TEST_F(BrowserPanelTest, PageSourceIsTakenOnceTheBrowserIsDoneHoweverLongItTakes) {
  showBrowser(false);
  BrowserPreview& preview = window->browserPreview();
  auto sourceText = [&] {
    Document* source = preview.getWBSourceDocument(nullptr, 0x2);
    return source ? source->editDocument->text() : std::u16string(u"(none)");
  };
  // The page says it is done while the browser is still busy: its source is taken once the browser
  // is idle, also when that comes without a second end of page (as a stopped load does).
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/late.html"));
  browser->source = "<p>late";
  browser->busy = true;
  emit browser->documentComplete(true);
  EXPECT_EQ(browser->saves, 0);
  browser->busy = false;
  emit browser->commandStateChanged();
  ASSERT_TRUE(waitForEvent("the late page's source", [&] { return sourceText() == u"<p>late"; }));
  EXPECT_EQ(window->validations.size(), 1u);

  // The browser engine takes long to write the page (events go on meanwhile) and the next page ends
  // before it is written: the first page's source arrives, then the next one's, with no error.
  window->setStatusBarText(u"Ready", 0);
  browser->slowSave = true;
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/slow.html"));
  browser->source = "<p>slow";
  std::u16string seenWhileWriting;
  QTimer::singleShot(0, browser, [&] {
    browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/next.html"));
    browser->source = "<p>next";
    emit browser->documentComplete(true);
    seenWhileWriting = sourceText();
    browser->release = true;
  });
  emit browser->documentComplete(true);
  EXPECT_EQ(seenWhileWriting, u"<p>late");
  EXPECT_EQ(sourceText(), u"<p>next");
  EXPECT_EQ(window->validations.size(), 3u);
  EXPECT_EQ(browser->saves, 3);
  EXPECT_EQ(statusText().find(u"Error loading browser source"), std::u16string::npos);

  // A page left while its source was written (a new load started): no error, the new page's source
  // is taken when it is done.
  browser->release = false;
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/left.html"));
  browser->source = "<p>left";
  QTimer::singleShot(0, browser, [&] {
    browser->busy = true;
    browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/after.html"));
    browser->source = "<p>after";
    browser->release = true;
  });
  EXPECT_EQ(window->copyPageSource(nullptr, 1), 2);
  EXPECT_EQ(sourceText(), u"<p>next");
  EXPECT_EQ(statusText().find(u"Error loading browser source"), std::u16string::npos);
  browser->slowSave = false;
  browser->busy = false;
  emit browser->commandStateChanged();
  emit browser->documentComplete(true);
  ASSERT_TRUE(waitForEvent("the source of the page loaded after", [&] { return sourceText() == u"<p>after"; }));
}

// A preview asked for while the browser is not ready for it (its page not complete, or busy loading
// another) is kept, not dropped: the browser goes there once it is ready, and only then counts as
// navigated. Of several asked for meanwhile the last one is shown.
TEST_F(BrowserPanelTest, APreviewAskedBeforeTheBrowserIsReadyIsShownOnceItIs) {
  BrowserPreview& preview = window->browserPreview();
  // The browser is made with its page not complete: the preview the panel asks for waits.
  BrowserPreview::setWebBrowserFactory([this](QWidget*) {
    browser = new FakeBrowser;
    browser->complete = false;
    return browser;
  });
  Document* first = openText(u"<p>first</p>");
  showBrowser(true);
  EXPECT_TRUE(browser->navigations.empty());
  EXPECT_FALSE(preview.browserNavigated);
  auto copyOf = [](Document* document) { return QString::fromStdU16String(document->previewCopyPath.toU16String()); };
  browser->complete = true;
  emit browser->documentComplete(true);
  ASSERT_TRUE(waitForEvent("the first document's preview", [&] { return !browser->navigations.empty(); }));
  EXPECT_EQ(browser->navigations, std::vector<QString>{copyOf(first)});
  EXPECT_TRUE(preview.browserNavigated);

  // Busy loading a page while the user opens two documents: each tab that comes forward asks for
  // its preview; once the browser is idle it shows the last one.
  browser->navigations.clear();
  browser->busy = true;
  openText(u"<p>second</p>");
  Document* third = openText(u"<p>third</p>");
  ASSERT_EQ(window->currentDocument(), third);
  EXPECT_TRUE(browser->navigations.empty());
  browser->busy = false;
  emit browser->commandStateChanged();
  ASSERT_TRUE(waitForEvent("the third document's preview", [&] { return !browser->navigations.empty(); }));
  EXPECT_EQ(browser->navigations, std::vector<QString>{copyOf(third)});
  // Nothing else waits: later events of the browser go nowhere.
  emit browser->commandStateChanged();
  emit browser->documentComplete(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(browser->navigations.size(), 1u);
  EXPECT_FALSE(preview.previewPending);
}

TEST_F(BrowserPanelTest, FindAsksForTheTextAndSearchesThePage) {
  showBrowser(false);
  browser->shown = QUrl(QStringLiteral("http://127.0.0.1:1/a.html"));
  struct Typing : MessageBoxPresenter {
    Typing() { setMessageBoxPresenter(this); }
    ~Typing() override { setMessageBoxPresenter(nullptr); }
    int present(QWidget*, const char16_t*, const char16_t*, unsigned, const char16_t*, MessageBoxRequest* request) override {
      if (request && request->inputText) request->inputText->setString(u"needle");
      return mb::kIdOk;
    }
  } typing;
  item("WBOptionsFind")->trigger();
  EXPECT_EQ(browser->finds, std::vector<QString>{QStringLiteral("needle")});
  // Printing what cannot be printed says so.
  item("WBOptionsPrint")->trigger();
  EXPECT_EQ(statusText(), u"Print failed. Is printing supported and enabled? Is the page fully loaded?");
}

TEST_F(BrowserPanelTest, TheBrowsersItemsAreEachThereOnce) {
  std::map<std::string, int> names;
  std::map<QString, int> keys;
  for (QAction* action : window->findChildren<QAction*>()) {
    const std::string name = action->objectName().toStdString();
    if (name.rfind("WB", 0) == 0 || name.rfind("ViewWebBrowser", 0) == 0 || name == "ViewBrowserBtn" || name == "TBItem9")
      ++names[name];
    if (!action->shortcut().isEmpty() && action->shortcutContext() != Qt::WidgetShortcut)
      ++keys[action->shortcut().toString()];
  }
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(keys[QStringLiteral("F8")], 1);
  EXPECT_GE(names.size(), 20u);
}

}  // namespace
}  // namespace orvane::test
