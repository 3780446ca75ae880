// The command line and the start-up routine: switches and named options taken out of the text,
// the early interface flags, and the routine's exit codes over a temporary settings store.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::string narrow(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
  }
  void TearDown() override {
    app.reset();
    setFileAssociationRemover({});
    setInstanceHandover({});
    setEngineWindowsOpenCheck({});
    setUpdateStateLink(nullptr);
    orvane::platform::setRegistryCommitHookForTesting(nullptr);
  }
  RuntimeState& state() { return *app->engineState; }
  void putRoot(const std::u16string& name, const std::u16string& text, int32_t number, bool isText) {
    Registry r;
    ASSERT_TRUE(r.openKey(kSettingsRootKey, true));
    if (isText)
      r.writeString(name, text);
    else
      r.writeInteger(name, number);
  }
  bool rootHas(const std::u16string& name) {
    Registry r;
    return r.openKeyReadOnly(kSettingsRootKey) && r.valueExists(name);
  }
  std::vector<std::u16string> queue() {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < state().commandQueue.inarray; ++i)
      out.push_back(state().commandQueue.items[i]->text.toU16String());
    return out;
  }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(Startup, CommandLineSwitchesAndNamedOptions) {
  struct Case {
    const char16_t* line;
    const char16_t* rest;
    bool quiet, minimized;
    const char16_t* caption;  // null: the default caption
    const char16_t* optionsFile;
  } cases[] = {
      {u"-quietstart -minimize page.html", u"page.html", true, true, nullptr, u"qeloptions.ini"},
      {u"  -MINIMIZE a.html ", u"a.html", false, true, nullptr, u"qeloptions.ini"},
      {u"-minimized a.html", u"-minimized a.html", false, false, nullptr, u"qeloptions.ini"},
      {u"-b3 /lists/site.qbl", u"-b3 /lists/site.qbl", true, false, nullptr, u"qeloptions.ini"},
      {u"-B list.qbl", u"-B list.qbl", true, false, nullptr, u"qeloptions.ini"},
      {u"-b3X /lists/site.qbl", u"-b3X /lists/site.qbl", false, false, nullptr, u"qeloptions.ini"},
      {u"-msgwindow Mine file.html", u"file.html", false, false, u"Mine", u"qeloptions.ini"},
      {u"-msgwindow \"QEL Editor Message Window\" f.html", u"f.html", false, false, nullptr, u"qeloptions.ini"},
      {u"f.html -inifile x.ini", u"f.html -inifile x.ini", false, false, nullptr, u"qeloptions.ini"},
      {u"-inifile my.ini -MsgWindow '' f.html", u"f.html", false, false, nullptr, u"my.ini"},
      {u"-inifile \"with blank.ini\" -quietstart", u"", true, false, nullptr, u"with blank.ini"},
      {u"-msgwindow", u"", false, false, nullptr, u"qeloptions.ini"},
      {u"-msgwindow \"open ended", u"", false, false, u"open ended", u"qeloptions.ini"},
      {u"", u"", false, false, nullptr, u"qeloptions.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.line));
    state().clearStateFlags(RuntimeState::kQuietRun | RuntimeState::kStartedMinimized);
    state().commandLineHasText = 0;
    state().optionsFileName.setString(u"qeloptions.ini");
    setInstanceChannelCaption(&state(), StrStoreW(u"Earlier"));
    state().commandLine.setString(c.line);
    parseCommandLine();
    EXPECT_EQ(state().commandLine.toU16String(), c.rest);
    EXPECT_EQ(state().commandLineHasText, c.rest[0] ? 1 : 0);
    EXPECT_EQ(state().hasStateFlags(RuntimeState::kQuietRun), c.quiet);
    EXPECT_EQ(state().hasStateFlags(RuntimeState::kStartedMinimized), c.minimized);
    EXPECT_EQ(state().optionsFileName.toU16String(), c.optionsFile);
    if (c.line[0] == 0) continue;  // an empty line leaves everything alone
    if (!c.caption && std::u16string_view(c.line).find(u"msgwindow") == std::u16string_view::npos &&
        std::u16string_view(c.line).find(u"MsgWindow") == std::u16string_view::npos) {
      ASSERT_NE(state().instanceChannelName, nullptr);  // untouched
      continue;
    }
    if (c.caption) {
      ASSERT_NE(state().instanceChannelName, nullptr);
      EXPECT_EQ(state().instanceChannelName->toU16String(), c.caption);
    } else {
      EXPECT_EQ(state().instanceChannelName, nullptr);
    }
  }
  EXPECT_FALSE(app->flags & EditorApplication::kDebugLogOn);
}

TEST_F(Startup, DebugLogSwitch) {
  state().commandLine.setString(u"a.html -DebugLog b.html");
  parseCommandLine();
  EXPECT_EQ(state().commandLine.toU16String(), u"a.html b.html");
  EXPECT_TRUE(app->flags & EditorApplication::kDebugLogOn);
  const std::string log = readFileBytes(narrow(getDebugLogPath(app.get())));
  EXPECT_NE(log.find("-debuglog option used to enable debug logging\r\n"), std::string::npos);
}

TEST_F(Startup, EarlyInterfaceFlags) {
  readEarlyInterfaceFlags();
  EXPECT_EQ(appSettings()->Flags2V45, 0x3AB70200u);
  {
    Registry r;
    ASSERT_TRUE(r.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true));
    r.writeInteger(u"Flags2V45", 0x10000000);
    r.writeString(u"Flags5", u"256");
  }
  readEarlyInterfaceFlags();
  EXPECT_EQ(appSettings()->Flags2V45, 0x10000000u);
  EXPECT_EQ(appSettings()->Flags5, 256u);
}

class RecordingUpdateLink : public UpdateStateLink {
 public:
  std::vector<std::string> calls;
  bool installs = false;
  void setDownloadedUpdate(const StrStoreW& file, int32_t version) override {
    calls.push_back("set " + narrow(file.view()) + " " + std::to_string(version));
  }
  bool installDownloadedUpdate(int mode) override {
    calls.push_back("install " + std::to_string(mode));
    return installs;
  }
  void forgetDownloadedUpdate(const StrStoreW& file, int flags) override {
    calls.push_back("forget " + narrow(file.view()) + " " + std::to_string(flags));
    UpdateStateLink::forgetDownloadedUpdate(file, flags);
  }
};

TEST_F(Startup, NormalStartQueuesTheCommandLine) {
  state().commandLine.setString(u"-quietstart /site/index.html");
  parseCommandLine();
  bool quit = true;
  EXPECT_EQ(runStartup(&quit), kStartupNormal);
  EXPECT_FALSE(quit);
  EXPECT_EQ(queue(), std::vector<std::u16string>{u"/site/index.html"});
  EXPECT_EQ(state().programRuns, 1);
  EXPECT_FALSE(appSettings()->Flags40 & EditorSettings::kFullScreen);
  EXPECT_TRUE(presenter.boxes.empty());

  // The run counter comes from the settings and grows by one per start.
  saveEditorSettings();
  app.reset();
  app = makeSettingsApplication();
  appSettings()->Flags40 |= EditorSettings::kFullScreen;
  {
    Registry r;
    ASSERT_TRUE(r.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true));
    r.writeInteger(u"Flags40", int32_t(0x0DC2058F | EditorSettings::kFullScreen));
  }
  EXPECT_EQ(runStartup(&quit), kStartupNormal);
  EXPECT_EQ(state().programRuns, 2);
  EXPECT_FALSE(appSettings()->Flags40 & EditorSettings::kFullScreen);
  EXPECT_TRUE(queue().empty());
}

TEST_F(Startup, EndingCodes) {
  // A running instance took the command line.
  int handovers = 0;
  setInstanceHandover([&] { return ++handovers, true; });
  bool quit = false;
  EXPECT_EQ(runStartup(&quit), kStartupHandedOver);
  EXPECT_TRUE(quit);
  setInstanceHandover([&] { return ++handovers, false; });

  // The engine's option windows are open.
  setEngineWindowsOpenCheck([] { return true; });
  EXPECT_EQ(runStartup(&quit), kStartupEngineWindowOpen);
  EXPECT_TRUE(quit);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Close Window First");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Please close window.");
  EXPECT_EQ(presenter.boxes[0].type, 0x10040u);
  setEngineWindowsOpenCheck([] { return false; });

  // "-x" in any case, also as the start of a longer word, removes the associations.
  int removals = 0;
  setFileAssociationRemover([&](QWidget*) { ++removals; });
  for (const char16_t* line : {u"-x", u"-Xyz a.html"}) {
    state().commandLine.setString(line);
    parseCommandLine();
    EXPECT_EQ(runStartup(&quit), kStartupAssociationsRemoved) << narrow(line);
    EXPECT_TRUE(quit);
  }
  EXPECT_EQ(removals, 2);
  EXPECT_TRUE(queue().empty());
  EXPECT_EQ(handovers, 4);

  // A store that refuses every write: one box naming the settings file.
  state().commandLine.setString(u"");
  state().commandLineHasText = 0;
  presenter.boxes.clear();
  orvane::platform::setRegistryCommitHookForTesting([](const std::string& temp) { std::filesystem::remove(temp); });
  EXPECT_EQ(runStartup(&quit), kStartupSettingsUnreadable);
  EXPECT_TRUE(quit);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_NE(presenter.boxes[0].content.find(u"current-user.reg"), std::u16string::npos);
}

TEST_F(Startup, UpdateDownloadedInAnEarlierRun) {
  TempDir dir;
  writeFileBytes(dir / "setup.run", "#!");
  const std::u16string existing = QString::fromStdString((dir / "setup.run").string()).toStdU16String();
  RecordingUpdateLink link;
  setUpdateStateLink(&link);
  struct Case {
    const char* name;
    std::u16string file;
    int32_t version;
    bool installs;
    int expected;
    std::vector<std::string> calls;
    bool valuesKept;
  } cases[] = {
      {"installed now", existing, 180400, false, 0, {"forget " + narrow(existing) + " 1"}, false},
      {"newer, file missing", u"/no/such/setup.run", 180500, false, 0, {"forget /no/such/setup.run 1"}, false},
      {"newer, declined", existing, 180500, false, 0, {"set " + narrow(existing) + " 180500", "install 2"}, true},
      {"newer, installing", existing, 180500, true, kStartupUpdateInstallerStarted,
       {"set " + narrow(existing) + " 180500", "install 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putRoot(u"AutoUpdateFilename", c.file, 0, true);
    putRoot(u"AutoUpdateVersion", u"", c.version, false);
    link.calls.clear();
    link.installs = c.installs;
    appSettings()->Flags5 |= EditorSettings::kOutOfDate;
    {
      Registry r;
      ASSERT_TRUE(r.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true));
      r.writeInteger(u"Flags5", int32_t(appSettings()->Flags5));
    }
    bool quit = false;
    EXPECT_EQ(runStartup(&quit), c.expected);
    EXPECT_EQ(quit, c.expected != 0);
    EXPECT_EQ(link.calls, c.calls);
    EXPECT_EQ(rootHas(u"AutoUpdateFilename"), c.valuesKept);
    EXPECT_EQ(rootHas(u"AutoUpdateVersion"), c.valuesKept);
    EXPECT_EQ(bool(appSettings()->Flags5 & EditorSettings::kOutOfDate), c.version != 180400);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "setup.run"));  // the default forget keeps the file
}

}  // namespace
}  // namespace orvane::test
