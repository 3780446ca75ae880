// The main window's idle-time tasks over a fake window: the first pass (items, search-dialog values,
// status panels, timer), the counted passes, the release of pending edit documents under real
// views, and the lists that the five-minute timer and the reopening read and write.
#include "editor/idletasks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>
#include <memory>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

struct FakeTab {
  TabDocumentFacts facts;
};

class FakeHost : public orvane::test::RecordingIdleTaskHost {
 public:
  FakeHost() {
    qtApp();
    bar = std::make_unique<QMenuBar>();
    bar->addMenu(QStringLiteral("&File"));
    toggle = bar->addMenu(QStringLiteral("Toggle &Bookmark"));
    gotoMenu = bar->addMenu(QStringLiteral("&Goto Bookmark"));
    tabControl = std::make_unique<QWidget>();
  }
  bool mainWindowExists() const override { return true; }
  int setStatusBarText(const char16_t* text, int flags) override {
    statusTexts.push_back({std::u16string(text ? text : u""), flags});
    return 1;
  }
  QMenu* toggleBookmarkMenu() override { return toggle; }
  QMenu* gotoBookmarkMenu() override { return gotoMenu; }
  QMenuBar* mainMenuBar() override { return bar.get(); }
  void setMenuBarItemMinWidth(QAction* item, int width) override { minWidths[item] = width; }
  int screenPixelsPerInch() const override { return ppi; }
  QWidget* getCurrentTabControl() override { return noTabControl ? nullptr : tabControl.get(); }
  QWidget* firstTabControl() override { return tabControl.get(); }
  int tabCount(QWidget*) override { return int(tabs.size()); }
  int tabIndex(QWidget*) override { return currentTab; }
  void setTabIndex(QWidget*, int index) override { currentTab = index; }
  TabDocumentFacts documentOfTab(QWidget*, int index) override {
    if (index < 0) index = currentTab;
    if (index < 0 || index >= int(tabs.size())) return {};
    return tabs[index].facts;
  }
  int updateDocumentStatusPanels(int parts, bool unchanged, bool readOnly) override {
    panels.push_back({parts, unchanged, readOnly});
    return 0;
  }
  int AddNewFileTab(const NewFileTabRequest& request) override {
    opened.push_back(request);
    return int(opened.size()) == cancelAllAt ? 5 : 0;
  }
  int UpdateTabControls() override { return ++updateTabControlsCalls; }
  void startWelcomeTimer() override { ++welcomeTimers; }
  void goQuickUpdateCheck(int) override { ++quickChecks; }
  void releaseIdleQuickUpdateCheckClient() override { ++clientReleases; }
  void startQuitTimer() override { ++quitTimers; }
  int updatePreview(const char16_t*, int flags) override { previews.push_back(flags); return 0; }
  bool batchWizardWindowExists() const override { return wizardExists; }
  int browserPanelDock() const override { return dock; }
  void showPreviewSheet(int which) override { previewSheet = which; }
  EditView* editView1() override { return view1; }
  EditView* editView2() override { return view2; }
  EditDocument* masterEditDocument() override { return master; }

  struct Panels {
    int parts;
    bool unchanged;
    bool readOnly;
  };
  std::unique_ptr<QMenuBar> bar;
  QMenu* toggle = nullptr;
  QMenu* gotoMenu = nullptr;
  std::unique_ptr<QWidget> tabControl;
  bool noTabControl = false;
  int currentTab = 0;
  std::vector<FakeTab> tabs;
  std::vector<std::pair<std::u16string, int>> statusTexts;
  std::map<QAction*, int> minWidths;
  std::vector<Panels> panels;
  std::vector<NewFileTabRequest> opened;
  int cancelAllAt = -1;
  int ppi = 96;
  int updateTabControlsCalls = 0, welcomeTimers = 0, quickChecks = 0, clientReleases = 0, quitTimers = 0;
  std::vector<int> previews;
  bool wizardExists = false;
  int dock = 0, previewSheet = 0;
  EditView* view1 = nullptr;
  EditView* view2 = nullptr;
  EditDocument* master = nullptr;
};

TabDocumentFacts fileDocument(const std::u16string& path, int codePage) {
  TabDocumentFacts f;
  f.exists = f.hasFile = f.hasEditDocument = true;
  f.path = path;
  f.codePage = codePage;
  return f;
}

class IdleTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg = std::make_unique<ScopedXdgHome>();
    app = makeSettingsApplication();
    state()->editorJobHandle.store(5);  // the configuration counts as loaded
  }
  void TearDown() override {
    tasks.reset();
    if (editorApplication) state()->editorJobHandle.store(-1);
    app.reset();
    xdg.reset();
  }
  RuntimeState* state() { return editorApplication->engineState; }
  IdleTasks& make() {
    tasks = std::make_unique<IdleTasks>(&host);
    return *tasks;
  }
  std::optional<RegistryValue> value(const std::u16string& key, const std::u16string& name) {
    Registry r;
    if (!r.openKeyReadOnly(key)) return std::nullopt;
    return r.readValue(name);
  }
  void put(const std::u16string& key, const std::u16string& name, const std::u16string& text) {
    Registry r;
    ASSERT_TRUE(r.openKey(key, true));
    r.writeString(name, text);
  }
  void putNumber(const std::u16string& key, const std::u16string& name, int32_t number) {
    Registry r;
    ASSERT_TRUE(r.openKey(key, true));
    r.writeInteger(name, number);
  }

  std::unique_ptr<ScopedXdgHome> xdg;
  std::unique_ptr<EditorApplication> app;
  FakeHost host;
  std::unique_ptr<IdleTasks> tasks;
};

TEST_F(IdleTasksTest, FirstPassBuildsItemsStartsTimerAndMarksStarted) {
  appSettings()->Flags5 &= ~EditorSettings::kDynamicHelp;
  host.tabs.push_back({fileDocument(u"/w/a.html", 0)});
  host.tabs[0].facts.modified = true;
  host.tabs[0].facts.readOnly = true;
  host.currentTab = -1;
  IdleTasks& t = make();
  EXPECT_EQ(t.runCountedIdlePass(), 1u);
  EXPECT_TRUE(state()->startupFinished.load());
  EXPECT_TRUE(t.FiveMinuteTimer.isActive());
  EXPECT_EQ(t.FiveMinuteTimer.interval(), 300000);
  EXPECT_TRUE(t.historiesLoaded);

  ASSERT_EQ(host.toggle->actions().size(), 10);
  ASSERT_EQ(host.gotoMenu->actions().size(), 10);
  for (int n = 0; n < 10; ++n) {
    QAction* set = host.toggle->actions()[n];
    QAction* go = host.gotoMenu->actions()[n];
    EXPECT_EQ(set->text(), QStringLiteral("Bookmark &%1").arg(n));
    EXPECT_EQ(go->text(), set->text());
    EXPECT_EQ(set->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + n)));
    EXPECT_EQ(go->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
    EXPECT_EQ(set->data().toInt(), n);
    EXPECT_EQ(go->data().toInt(), n);
  }
  // The bar: standard menus, separator, Dynamic Help (hidden with the option off), separator, Ask.
  QList<QAction*> items = host.bar->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_TRUE(items[3]->isVisible());
  EXPECT_EQ(items[4], state()->onlineHelpItem);
  EXPECT_FALSE(items[4]->isVisible());
  EXPECT_EQ(items[4]->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(items[5]->isSeparator());
  EXPECT_EQ(items[6], state()->askQuestionItem);
  EXPECT_EQ(items[6]->text(), QStringLiteral("Ask Question"));

  // Negative tab index: the first tab is selected; read-only wins over changed.
  EXPECT_EQ(host.currentTab, 0);
  ASSERT_EQ(host.panels.size(), 1u);
  EXPECT_EQ(host.panels[0].parts, 0x1c);
  EXPECT_FALSE(host.panels[0].unchanged);
  EXPECT_TRUE(host.panels[0].readOnly);
}

TEST_F(IdleTasksTest, MinimumWidthsFollowTheScreenDensity) {
  struct Case {
    int ppi, help, ask;
  };
  for (Case c : {Case{96, 175, 130}, Case{120, 218, 162}, Case{144, 262, 195}}) {
    TearDown();
    SetUp();
    host = FakeHost();
    host.ppi = c.ppi;
    make().goFirstTimeIdleStuff();
    EXPECT_EQ(host.minWidths[static_cast<QAction*>(state()->onlineHelpItem)], c.help) << c.ppi;
    EXPECT_EQ(host.minWidths[static_cast<QAction*>(state()->askQuestionItem)], c.ask) << c.ppi;
  }
}

TEST_F(IdleTasksTest, StatusPanelsOfTheCurrentDocument) {
  struct Case {
    const char* name;
    bool noTabControl;
    bool noDocument;
    bool hasEditDocument, modified, readOnly;
    int panels;
    bool unchanged, ro;
  };
  const Case cases[] = {
      {"no document object", false, true, false, false, false, 0, false, false},
      {"no editor document", false, false, false, true, true, 1, true, false},
      {"unchanged read-only", false, false, true, false, true, 1, true, true},
      {"changed", false, false, true, true, false, 1, false, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    host = FakeHost();
    host.noTabControl = c.noTabControl;
    if (!c.noDocument) {
      TabDocumentFacts f;
      f.exists = true;
      f.hasEditDocument = c.hasEditDocument;
      f.modified = c.modified;
      f.readOnly = c.readOnly;
      host.tabs.push_back({f});
    }
    make().goFirstTimeIdleStuff();
    ASSERT_EQ(int(host.panels.size()), c.panels) << c.name;
    if (c.panels) {
      EXPECT_EQ(host.panels[0].unchanged, c.unchanged) << c.name;
      EXPECT_EQ(host.panels[0].readOnly, c.ro) << c.name;
    }
  }
}

TEST_F(IdleTasksTest, SearchDialogValuesTable) {
  struct Case {
    const char16_t* text;
    uint8_t direction, start, bounds, options;
    int32_t width;
  };
  const Case cases[] = {
      {u"", 0, 0, 0, 0, 0},
      {u"1,4,1,1,1,9,", 1, 1, 1, 9, 0},
      {u"1,5,1,0,1,5,480,", 1, 0, 1, 5, 480},
      {u"1,5,1,1,0,3,480", 1, 1, 0, 3, 0},  // the fifth value lacks its comma
      {u"1,4,0,0,0,300,", 0, 0, 0, 300 & 0xff, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    appSettings()->EditorSearchDlgOptions = std::u16string_view(c.text);
    IdleTasks& t = make();
    t.restoreSearchDialogValues();
    const SearchOptions& o = t.searchDlgOptions;
    std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(o.Direction, c.direction) << label;
    EXPECT_EQ(o.Start, c.start) << label;
    EXPECT_EQ(o.ReplaceAllBounds, c.bounds) << label;
    EXPECT_EQ(o.Options, c.options) << label;
    EXPECT_EQ(o.dialogWidth, c.width) << label;
    EXPECT_EQ(o.Position, 3) << label;
    EXPECT_EQ(t.searchDialogValues().dialogWidth, c.width) << label;
  }
}

TEST_F(IdleTasksTest, CountedPassesRunEachTaskOnceAndReleaseEveryHundred) {
  IdleTasks& t = make();
  int welcomeBefore = 0;
  appSettings()->Flags5 |= EditorSettings::kStartupTipsShown;
  for (int pass = 1; pass <= 250; ++pass) {
    t.runCountedIdlePass();
    if (pass == 2) {
      EXPECT_EQ(host.quitTimers, 1);
    } else if (pass == 3) {
      EXPECT_EQ(host.welcomeTimers, welcomeBefore + 1);
    } else if (pass == 10) {
      EXPECT_EQ(host.quickChecks, 1);
    }
  }
  EXPECT_EQ(t.idlePassCount, 250u);
  EXPECT_EQ(host.quitTimers, 1);
  EXPECT_EQ(host.welcomeTimers, 1);
  EXPECT_EQ(host.quickChecks, 1);
  EXPECT_EQ(host.clientReleases, 2);
}

TEST_F(IdleTasksTest, LaterPassesFirstRunQuietAndGreeting) {
  // First run: no start-up tips, the Welcome dialog is switched on.
  state()->setStateFlags(RuntimeState::kFirstStartAfterInstall);
  appSettings()->Flags5 &= ~EditorSettings::kStartupTipsShown;
  IdleTasks& t = make();
  t.goSecondTimeIdleStuff();
  EXPECT_EQ(state()->commandQueue.countString(u"-ShowStartupTips"), 0);
  t.goThirdTimeIdleStuff();
  EXPECT_TRUE(appSettings()->Flags5 & EditorSettings::kStartupTipsShown);
  EXPECT_EQ(host.welcomeTimers, 1);
  // A quiet start: no Welcome timer, no browser start.
  state()->clearStateFlags(RuntimeState::kFirstStartAfterInstall);
  state()->setStateFlags(RuntimeState::kQuietRun);
  appSettings()->Flags40 |= 0x00100000;
  t.goSecondTimeIdleStuff();
  EXPECT_TRUE(host.previews.empty());
  EXPECT_EQ(state()->commandQueue.countString(u"-ShowStartupTips"), 1);
  t.goThirdTimeIdleStuff();
  EXPECT_EQ(host.welcomeTimers, 1);
  // Configuration already loaded: no text.
  for (auto& s : host.statusTexts) EXPECT_NE(s.first, u"Loading configuration...");
}

TEST_F(IdleTasksTest, FreePendingDocumentsPointsViewsAtTheMaster) {
  qtApp();
  EditDocument master;
  auto* both = new EditDocument;
  auto* none = new EditDocument;
  EditView v1, v2;
  v1.setEditDocument(both);
  v2.setEditDocument(both);
  v1.addHighlight(0, 0);
  host.view1 = &v1;
  host.view2 = &v2;
  host.master = &master;
  IdleTasks& t = make();
  t.freePendingDocuments();  // empty list: nothing happens
  EXPECT_EQ(t.pendingDocuments.items, nullptr);
  t.pendingDocuments.add(both);
  t.pendingDocuments.add(nullptr);
  t.pendingDocuments.add(none);
  t.freePendingDocuments();
  EXPECT_EQ(v1.editDocument(), &master);
  EXPECT_EQ(v2.editDocument(), &master);
  EXPECT_EQ(t.pendingDocuments.inarray, 0u);
  EXPECT_NE(t.pendingDocuments.items, nullptr);
  EXPECT_EQ(t.pendingDocuments.items[0], nullptr);
}

const std::u16string kLast = IdleTasks::kLastOpenFilesKey;

TEST_F(IdleTasksTest, LastOpenFilesListAndItsWrites) {
  host.tabs.push_back({fileDocument(u"/w/plain.html", 0)});
  host.tabs.push_back({fileDocument(u"/w/latin.html", 1252)});
  TabDocumentFacts untitled;
  untitled.exists = true;
  host.tabs.push_back({untitled});
  IdleTasks& t = make();
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"NumberOfStrings")->number, 2u);
  EXPECT_EQ(value(kLast, u"String0")->text, u"/w/plain.html");
  EXPECT_EQ(value(kLast, u"String1")->text, u"::1,1252::/w/latin.html");
  // An unchanged list is not written again.
  put(kLast, u"String0", u"changed by hand");
  t.saveLastOpenFiles(2);
  EXPECT_EQ(value(kLast, u"String0")->text, u"changed by hand");
  // Four of five: String4 stays, unread.
  for (int i = 0; i < 3; ++i) host.tabs.push_back({fileDocument(u"/w/" + std::u16string(1, u'a' + i), 0)});
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"NumberOfStrings")->number, 5u);
  host.tabs.erase(host.tabs.begin());
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"NumberOfStrings")->number, 4u);
  EXPECT_TRUE(value(kLast, u"String4").has_value());
  // Only untitled documents: a count of 0.
  host.tabs = {{untitled}};
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"NumberOfStrings")->number, 0u);
  // Option off: nothing written.
  appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kReopenLastDocuments;
  host.tabs = {{fileDocument(u"/w/x", 0)}};
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"NumberOfStrings")->number, 0u);
}

TEST_F(IdleTasksTest, AFailedWriteOfTheLastOpenListIsTriedAgain) {
  host.tabs.push_back({fileDocument(u"/w/a.html", 0)});
  IdleTasks& t = make();
  orvane::platform::setRegistryCommitHookForTesting([](const std::string& temp) { std::filesystem::remove(temp); });
  t.saveLastOpenFiles(0);
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  EXPECT_EQ(t.lastSavedOpenFiles, nullptr);
  EXPECT_FALSE(value(kLast, u"String0").has_value());
  t.saveLastOpenFiles(0);
  EXPECT_EQ(value(kLast, u"String0")->text, u"/w/a.html");
}

TEST_F(IdleTasksTest, ReopeningStopsAtCancelAllAndReportsCounts) {
  putNumber(kLast, u"NumberOfStrings", 5);
  for (int i = 0; i < 5; ++i) put(kLast, u"String" + std::u16string(1, u'0' + i), u"::1,65001::/w/" + std::u16string(1, u'a' + i));
  put(kLast, u"String4", u"/w/bare");
  host.cancelAllAt = 2;
  IdleTasks& t = make();
  t.reopenLastOpenFiles();
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[0].fileName, u"/w/a");
  EXPECT_EQ(host.opened[0].codePage, 65001);
  EXPECT_EQ(host.opened[0].flags, 0x10748u);
  EXPECT_EQ(host.statusTexts.front().first, u"Reopening 5 last opened documents...");
  EXPECT_EQ(host.statusTexts.back().first, u"Done reopening documents.");
  EXPECT_EQ(host.updateTabControlsCalls, 1);

  host = FakeHost();
  putNumber(kLast, u"NumberOfStrings", 1);
  put(kLast, u"String0", u"/w/bare");
  make().reopenLastOpenFiles();
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].codePage, -1);
  EXPECT_EQ(host.statusTexts.front().first, u"Reopening 1 last opened document...");
}

TEST_F(IdleTasksTest, FiveMinuteTicks) {
  appSettings()->Reopen.addStringEx2(u"/w/r1", StringArrayStoreW::kPtrText, nullptr, 0);
  IdleTasks& t = make();
  t.historiesLoaded = true;
  for (int i = 0; i < 150; ++i) t.searchDlgOptions.Searches.push_back(i == 3 ? u"" : u"s" + std::u16string(1, u'a' + i % 26));
  t.FiveMinuteTimerTimer();  // tick 1: no histories
  EXPECT_FALSE(value(IdleTasks::kSearchStringsKey, u"NumberOfStrings").has_value());
  EXPECT_EQ(value(IdleTasks::kReopenKey, u"String0")->text, u"/w/r1");
  EXPECT_FALSE(value(IdleTasks::kReopenKey, u"String1").has_value());
  EXPECT_FALSE(value(IdleTasks::kReopenKey, u"NumberOfStrings").has_value());
  EXPECT_FALSE(value(IdleTasks::kBatchWizardReopenKey, u"FormatVersion").has_value());
  t.FiveMinuteTimerTimer();  // tick 2: histories, 100 taken, the empty one dropped
  EXPECT_EQ(value(IdleTasks::kSearchStringsKey, u"NumberOfStrings")->number, 99u);
  EXPECT_EQ(value(IdleTasks::kSearchStringsKey, u"String3")->text, u"se");
  t.searchDlgOptions.Searches.resize(2);  // later ticks need no long list
  // Tick 12 posts the update check only when due, on and not quiet.
  state()->setStateFlags(RuntimeState::kUpdateCheckWanted);
  for (int i = 3; i <= 12; ++i) t.FiveMinuteTimerTimer();
  EXPECT_EQ(state()->commandQueue.countString(u"-CheckForUpdates"), 1);
  // Nothing after the shutdown began.
  state()->shuttingDown.store(1);
  t.FiveMinuteTimerTimer();
  EXPECT_EQ(t.fiveMinuteTickCount, 12);
  state()->shuttingDown.store(0);
  host.wizardExists = true;
  t.FiveMinuteTimerTimer();
  EXPECT_TRUE(value(IdleTasks::kBatchWizardReopenKey, u"FormatVersion").has_value());
}

int32_t gUpdateFlag = 0;
int32_t fakeGetFlag2(int32_t flag, uint32_t mask) { return flag == 26002 ? int32_t(gUpdateFlag & mask) : 0; }
int32_t fakeSetFlag2(int32_t flag, uint32_t mask, int32_t value) {
  if (flag == 26002) gUpdateFlag = value ? (gUpdateFlag | int32_t(mask)) : (gUpdateFlag & ~int32_t(mask));
  return 1;
}

TEST_F(IdleTasksTest, TenthPassGreetsAfterAnUpdateOnce) {
  QEL.QELGetFlag2 = &fakeGetFlag2;
  QEL.QELSetFlag2 = &fakeSetFlag2;
  gUpdateFlag = 1;
  appSettings()->Flags5 |= EditorSettings::kOutOfDate;
  IdleTasks& t = make();
  t.go10TimeIdleStuff();
  EXPECT_EQ(gUpdateFlag, 0);
  EXPECT_FALSE(appSettings()->Flags5 & EditorSettings::kOutOfDate);
  ASSERT_FALSE(host.statusTexts.empty());
  EXPECT_EQ(host.statusTexts.back(), (std::pair<std::u16string, int>(u"Thanks for updating!", 8)));
  EXPECT_EQ(host.quickChecks, 1);
  host.statusTexts.clear();
  t.go10TimeIdleStuff();  // flag clear: no greeting, the quick check still starts
  EXPECT_TRUE(host.statusTexts.empty());
  EXPECT_EQ(host.quickChecks, 2);
  QEL.QELGetFlag2 = nullptr;
  QEL.QELSetFlag2 = nullptr;
}

TEST(IdleTasksDeleteAll, NullsSlotsAndKeepsThem) {
  qtApp();
  PendingDocumentList list(true);
  list.add(new EditDocument);
  list.add(nullptr);
  list.add(new EditDocument);
  deleteAll(list);
  EXPECT_EQ(list.inarray, 0u);
  EXPECT_GE(list.allocated, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.items[i], nullptr);
}

}  // namespace
}  // namespace orvane::test
