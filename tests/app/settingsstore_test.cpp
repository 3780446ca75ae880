// Loading and saving the settings tree: the first run on an empty store, values from the system
// defaults, the range rules and wrong types, the first-run marks, and a save that the next load
// reads back unchanged, with the places where the saver and the loader differ.
#include "app/settingsstore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

const std::u16string kRoot = u"Software\\Kestrune\\Tarnwick v4";
std::u16string key(const std::u16string& below) { return below.empty() ? kRoot : kRoot + u"\\" + below; }

class TestInserter : public AppOwned, public InserterSettingsFields {
 public:
  explicit TestInserter(const InserterEntry& entry) {
    top = entry.top;
    left = entry.left;
    width = entry.width;
  }
};

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  void TearDown() override {
    app.reset();
    setFileTypesWriter({});
    setOpenFromWebCredentialsQuery({});
    setLocalDateSource({});
  }

  void start() {
    app.reset();
    app = makeSettingsApplication([](const InserterEntry& entry) -> AppOwned* { return new TestInserter(entry); });
  }
  // Starts on a store that a first run has already filled (made once per test program; a first
  // run writes every value one by one).
  void startLoaded() {
    static std::string filled;
    if (filled.empty()) {
      start();
      ASSERT_TRUE(loadEditorSettings());
      filled = userStore();
    } else {
      writeFileBytes(orvane::platform::registryFilePath(HKEY_CURRENT_USER), filled);
    }
    start();
    ASSERT_TRUE(loadEditorSettings());
  }
  EditorSettings& s() { return *appSettings(); }
  EditorOptionsRecord& o() { return *appEditorOptions(); }
  BatchWizardJobOptions& b() { return *appBatchJobOptions(); }

  std::optional<RegistryValue> value(const std::u16string& below, const std::u16string& name) {
    Registry r;
    if (!r.openKeyReadOnly(key(below))) return std::nullopt;
    return r.readValue(name);
  }
  void put(const std::u16string& below, const std::u16string& name, int32_t number) {
    Registry r;
    ASSERT_TRUE(r.openKey(key(below), true));
    r.writeInteger(name, number);
  }
  void putText(const std::u16string& below, const std::u16string& name, const std::u16string& text) {
    Registry r;
    ASSERT_TRUE(r.openKey(key(below), true));
    r.writeString(name, text);
  }
  void remove(const std::u16string& below, const std::u16string& name) {
    Registry r;
    ASSERT_TRUE(r.openKey(key(below), false));
    r.deleteValue(name);
  }
  int32_t number(const std::u16string& below, const std::u16string& name) {
    auto v = value(below, name);
    EXPECT_TRUE(v && v->type == RegistryValueType::rdInteger)
        << QString::fromStdU16String(name).toStdString();
    return v ? static_cast<int32_t>(v->number) : INT32_MIN;
  }
  std::u16string text(const std::u16string& below, const std::u16string& name) {
    auto v = value(below, name);
    EXPECT_TRUE(v && v->type == RegistryValueType::rdString) << QString::fromStdU16String(name).toStdString();
    return v ? v->text : u"<missing>";
  }
  std::string userStore() { return readFileBytes(orvane::platform::registryFilePath(HKEY_CURRENT_USER)); }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
};

// The values each key holds after a first run: those the loader writes back.
const std::map<std::u16string, std::vector<std::u16string>> kWrittenBack = {
    {u"", {u"InstallDirV180", u"FirstTimeAfterInstallEditorV180", u"ZarerizuzEXE", u"EditorEXE"}},
    {u"Editor", {u"ProgramRuns"}},
    {u"Editor\\Interface",
     {u"MaxDocsWithMultilineTabs", u"ShellList1ColumnWidths", u"ShellList2ColumnWidths", u"MainFormTop",
      u"MainFormLeft", u"MainFormWidth", u"MainFormHeight", u"PrintPreviewFormPosition", u"EditorSearchDlgOptions",
      u"EditorOptionsFormPosition", u"BatchWizardFormPosition", u"BatchWizardOptionsFormPosition",
      u"BatchWizardPropertiesFormPosition", u"StructureSplitPositionV16", u"ScratchPadSplitPositionV16",
      u"HorzSplit2PositionV16", u"HorzSplit2Position2V16", u"EditorSplitPositionV16", u"OpenedFilesSortBy",
      u"OpenFromWebFormPosition", u"HorzSplit1Position", u"TagInserterTop", u"TagInserterLeft", u"TagInserterWidth",
      u"CSSInserterTop", u"CSSInserterLeft", u"CSSInserterWidth", u"UserInserterTop", u"UserInserterLeft",
      u"UserInserterWidth", u"JavaScriptInserterTop", u"JavaScriptInserterLeft", u"JavaScriptInserterWidth",
      u"PHPInserterTop", u"PHPInserterLeft", u"PHPInserterWidth", u"DragDropWindowTop", u"DragDropWindowLeft",
      u"OpenFromWebProgressFormPosition", u"Flags40", u"Flags2V45", u"Flags3", u"Flags4", u"Flags5", u"TipFlags",
      u"TipFlags2", u"TipCurrentIndex", u"TipFormPosition", u"TextInserterFlags", u"QuickUpdateCheckDays",
      u"QuickUpdateCheckLastDate_proV180", u"QuickUpdateCheckLastMessage_proV180",
      u"QuickUpdateCheckLastMessageDays_proV180", u"RightMargin", u"TabWidth", u"IndentWidth", u"EditorFontName",
      u"EditorFontSize", u"EditorFontStyle", u"EditorBackgroundColor", u"EditorSelectedLineBgColor",
      u"EditorFocusLineBgColor", u"EditorFocusTime", u"EditorFontColor", u"EditorLineNumberColor",
      u"ResultsWindowFontName", u"EditorMaxLineLengthToParse", u"DefaultValidationMode",
      u"EditorPreciseScrollbarsMaxSize"}},
    {u"Editor\\Options",
     {u"Flags40", u"PrintFlags", u"BrowserPreviewExtensions", u"DefaultFileExtension", u"NoExtensionFileTypeID",
      u"TagInserterConfigFileV180", u"CSSInserterConfigFileV180", u"UserInserterConfigFileV180",
      u"JavaScriptInserterConfigFileV180", u"PHPInserterConfigFileV180", u"DocChangeAction", u"SaveFileFormat",
      u"ClipboardWatchTags"}},
    {u"Editor\\BatchWizard",
     {u"Flags40", u"Flags2", u"Tool", u"JobSubtype", u"DefaultCITargetStrings", u"DefaultHTMLScriptsV180",
      u"FollowLinksDefaultExt2", u"FollowLinksDefaultNoFollowExt", u"FollowLinksDefaultMIMETypes", u"ReportsPerPage",
      u"TargetListLimit", u"TargetListLimitMaximum", u"URLDownloadTimeout", u"MaxConcurrentHTTPRequests",
      u"PreRequestWait_ms", u"ReportNavSpread", u"ReportSourceSpread"}},
    {u"Editor\\Tools", {u"Flags40", u"DefaultDragAndDropTool"}},
};

TEST_F(SettingsStore, FirstRunOnAnEmptyStore) {
  start();
  const std::u16string programFolder = app->programFolder.toU16String();
  // Every default written back reaches the disk in one write of the store.
  static std::vector<std::string> commits;
  commits.clear();
  orvane::platform::setRegistryCommitHookForTesting([](const std::string& temp) { commits.push_back(temp); });
  const bool loaded = loadEditorSettings();
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(commits.size(), 1u);
  for (const auto& [below, names] : kWrittenBack) {
    Registry r;
    ASSERT_TRUE(r.openKeyReadOnly(key(below)));
    std::vector<std::u16string> stored = r.getValueNames();
    std::sort(stored.begin(), stored.end());
    std::vector<std::u16string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected) << QString::fromStdU16String(below).toStdString();
  }
  EXPECT_EQ(text(u"", u"InstallDirV180"), programFolder);
  EXPECT_EQ(text(u"", u"ZarerizuzEXE"), u"orvane");
  EXPECT_EQ(text(u"", u"EditorEXE"), u"orvane");
  EXPECT_EQ(number(u"", u"FirstTimeAfterInstallEditorV180"), 0);
  EXPECT_EQ(number(u"Editor\\BatchWizard", u"Flags2"), 0xFFFE);
  EXPECT_EQ(number(u"Editor\\Interface", u"Flags40"), 0x0DC2058F);
  EXPECT_EQ(text(u"Editor\\Interface", u"DefaultValidationMode"), u"Errors only");
  EXPECT_EQ(number(u"Editor\\Interface", u"TipCurrentIndex"), -1);
  EXPECT_EQ(number(u"Editor\\Interface", u"PHPInserterTop"), 300);
  EXPECT_TRUE(app->engineState->hasStateFlags(RuntimeState::kFirstStartAfterInstall));
  EXPECT_FALSE(s().Flags3 & EditorSettings::kLargeToolbarIcons);
  EXPECT_FALSE(s().Flags5 & EditorSettings::kOutOfDate);
  EXPECT_EQ(app->engineState->normalWidth, s().MainFormWidth);
  EXPECT_EQ(app->engineState->normalPlacementValid, 1);

  // Folders and files placed in the data folder.
  const std::u16string data = app->userFolder.toU16String();
  EXPECT_EQ(o().ScratchPad1File.toU16String(), data + u"/scratchpad1.txt");
  EXPECT_EQ(b().getString(0x1)->toU16String(), data + u"/batchreport.html");
  EXPECT_EQ(b().getString(0x8)->toU16String(), data + u"/batchreporttemplate.css");
  EXPECT_EQ(app->engineState->documentationFolder.toU16String(), programFolder + u"/Documentation");
  EXPECT_EQ(app->engineState->userTemplatesFolder.toU16String(), data + u"/NewTemplates");
  EXPECT_FALSE(s().LastOpenFileFolder.isEmpty());
  EXPECT_EQ(s().LastSaveFileFolder.toU16String(), s().LastOpenFileFolder.toU16String());
  EXPECT_FALSE(b().workingFolder.isEmpty());
  EXPECT_FALSE(o().EditorFont.name.isEmpty());

  // The next run is no first run, and a recorded installation keeps its program names.
  start();
  remove(u"", u"ZarerizuzEXE");
  remove(u"", u"EditorEXE");
  s().Flags3 |= EditorSettings::kLargeToolbarIcons;
  put(u"Editor\\Interface", u"Flags3", int32_t(s().Flags3));
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_FALSE(app->engineState->hasStateFlags(RuntimeState::kFirstStartAfterInstall));
  EXPECT_TRUE(s().Flags3 & EditorSettings::kLargeToolbarIcons);
  EXPECT_FALSE(value(u"", u"ZarerizuzEXE"));
  EXPECT_FALSE(value(u"", u"EditorEXE"));
}

TEST_F(SettingsStore, FirstRunMarkClearsBitsOfStoredFlagWords) {
  put(u"Editor\\Interface", u"Flags3", -1);
  put(u"Editor\\Interface", u"Flags5", -1);
  put(u"", u"FirstTimeAfterInstallEditorV180", 1);
  putText(u"", u"InstallDirV180", u"/opt/orvane/");
  start();
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_EQ(s().Flags3, ~EditorSettings::kLargeToolbarIcons);
  EXPECT_EQ(s().Flags5, ~EditorSettings::kOutOfDate);
  EXPECT_EQ(app->programFolder.toU16String(), u"/opt/orvane");  // one trailing "/" cut
  EXPECT_FALSE(value(u"", u"EditorEXE"));
  EXPECT_EQ(number(u"", u"FirstTimeAfterInstallEditorV180"), 0);
}

TEST_F(SettingsStore, SystemDefaultsAreUsedAndWrittenBackWhereMarked) {
  writeFileBytes(configDirs.defaultsFile(),
                 "[Software\\Kestrune\\Tarnwick v4\\Editor\\Interface]\n"
                 "\"TabWidth\" = dword 8\n"
                 "\"SelectedFolder\" = string \"/srv/www\"\n"
                 "[Software\\Kestrune\\Tarnwick v4]\n"
                 "\"InstallDirV180\" = string \"/usr/lib/orvane\"\n");
  start();
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_EQ(o().TabWidth, 8);
  EXPECT_EQ(number(u"Editor\\Interface", u"TabWidth"), 8);
  EXPECT_EQ(s().SelectedFolder.toU16String(), u"/srv/www");
  EXPECT_FALSE(value(u"Editor\\Interface", u"SelectedFolder"));
  EXPECT_EQ(text(u"", u"InstallDirV180"), u"/usr/lib/orvane");
  EXPECT_FALSE(value(u"", u"ZarerizuzEXE"));  // the defaults record an installation
}

TEST_F(SettingsStore, RangeRulesAndWrongTypes) {
  struct Row {
    const char16_t* below;
    const char16_t* name;
    int32_t stored;
    int32_t expected;
  } rows[] = {
      {u"Editor\\Interface", u"StructureSplitPositionV16", 96, 40},
      {u"Editor\\Interface", u"ScratchPadSplitPositionV16", 100, 100},
      {u"Editor\\Interface", u"EditorSplitPositionV16", 4, 50},
      {u"Editor\\Interface", u"HorzSplit1Position", 4000, 4000},
      {u"Editor\\Interface", u"MaxDocsWithMultilineTabs", 3, 5},
      {u"Editor\\Interface", u"EditorMaxLineLengthToParse", 100, 256},
      {u"Editor\\Interface", u"QuickUpdateCheckDays", -1, 0},
      {u"Editor\\BatchWizard", u"ReportsPerPage", 0, 1},
      {u"Editor\\BatchWizard", u"MaxConcurrentHTTPRequests", -5, 1},
  };
  for (const Row& r : rows) put(r.below, r.name, r.stored);
  put(u"Editor\\BatchWizard", u"PreRequestWait", 2);
  putText(u"Editor\\Interface", u"Flags40", u"123");
  {
    Registry r;
    ASSERT_TRUE(r.openKey(key(u"Editor\\Interface"), true));
    r.writeBinaryData(u"Flags4", "\x01\x02");
    r.writeString(u"TabWidth", u"wide");
    r.writeBinaryData(u"LastOpenFileFolder", "\x01");
  }
  start();
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_EQ(s().StructureSplitPositionV16, 40);
  EXPECT_EQ(s().ScratchPadSplitPositionV16, 100);
  EXPECT_EQ(s().EditorSplitPositionV16, 50);
  EXPECT_EQ(s().HorzSplit1Position, 4000);
  EXPECT_EQ(s().MaxDocsWithMultilineTabs, 5);
  EXPECT_EQ(s().EditorMaxLineLengthToParse, 256);
  EXPECT_EQ(s().QuickUpdateCheckDays, 0);
  EXPECT_EQ(b().reportsPerPage, 1);
  EXPECT_EQ(b().maxConcurrentHttpRequests, 1);
  EXPECT_EQ(b().preRequestWaitMs, 2000);
  EXPECT_EQ(number(u"Editor\\BatchWizard", u"PreRequestWait_ms"), 2000);
  EXPECT_EQ(s().Flags40, 123u);
  EXPECT_EQ(s().Flags4, 0x3EFFFF00u);  // binary: the default, written over it
  EXPECT_EQ(number(u"Editor\\Interface", u"Flags4"), 0x3EFFFF00);
  EXPECT_EQ(o().TabWidth, 4);
  EXPECT_EQ(number(u"Editor\\Interface", u"TabWidth"), 4);
  EXPECT_FALSE(s().LastOpenFileFolder.isEmpty());  // not written back: the default folder is used

  // Both wait values: the milliseconds alone count. Negative limits stay as stored.
  put(u"Editor\\BatchWizard", u"PreRequestWait_ms", 750);
  put(u"Editor\\Interface", u"MaxDocsWithMultilineTabs", -7);
  put(u"Editor\\Interface", u"EditorMaxLineLengthToParse", -2);
  start();
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_EQ(b().preRequestWaitMs, 750);
  EXPECT_EQ(s().MaxDocsWithMultilineTabs, -7);
  EXPECT_EQ(s().EditorMaxLineLengthToParse, -2);
}

TEST_F(SettingsStore, SaveThenLoadGivesTheSameRecords) {
  startLoaded();
  s().MainFormLeft = 33;
  s().Flags2V45 = 0x12345678;
  s().fileList1ColumnWidths.text.setString(u"1,3,10,20,30,");
  s().SelectedFolder.setString(u"/home/x/site");
  s().DefaultValidationMode.setString(u"Accessibility");
  s().TipFormPosition.text.setString(u"1,6,1,2,3,4,0,96,");
  s().fileBrowserFilter2 = 4;
  o().EditorFont.name.setString(u"DejaVu Sans Mono");
  o().EditorFont.size = 13;
  o().EditorFont.style = EditorFontRecord::kItalic | EditorFontRecord::kBold;
  o().EditorBackgroundColor = 0x00102030;
  o().ClipboardWatchTags.setString(u"pre");
  o().ScratchPad2File.setString(u"/tmp/pad.txt");
  b().setString(u"/r/out.html", BatchWizardJobOptions::kSetReportFile);
  b().setString(u"x;y", BatchWizardJobOptions::kSetCaseInsensitiveStrings);
  b().currentListFile.setString(u"/lists/site.qbw");
  b().workingFolder.setString(u"/work/folder");
  b().preRequestWaitMs = 250;
  b().Flags40 = 0x80000203;
  b().Flags2 = 0x10000;
  app->toolSettings->LastToolFile.setString(u"/tools/t.txt");
  app->engineState->programRuns = 12;
  ASSERT_TRUE(saveEditorSettings());

  start();
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_EQ(s().MainFormLeft, 33);
  EXPECT_EQ(s().Flags2V45, 0x12345678u);
  EXPECT_EQ(s().fileList1ColumnWidths.text.toU16String(), u"1,3,10,20,30,");
  EXPECT_EQ(s().SelectedFolder.toU16String(), u"/home/x/site");
  EXPECT_EQ(s().DefaultValidationMode.toU16String(), u"Accessibility");
  EXPECT_EQ(s().TipFormPosition.text.toU16String(), u"1,6,1,2,3,4,0,96,");
  EXPECT_EQ(s().fileBrowserFilter2, 4);
  EXPECT_EQ(o().EditorFont.name.toU16String(), u"DejaVu Sans Mono");
  EXPECT_EQ(o().EditorFont.size, 13);
  EXPECT_EQ(o().EditorFont.style, 3);
  EXPECT_EQ(o().EditorBackgroundColor, 0x00102030u);
  EXPECT_EQ(o().ClipboardWatchTags.toU16String(), u"pre");
  EXPECT_EQ(o().ScratchPad2File.toU16String(), u"/tmp/pad.txt");
  EXPECT_EQ(b().getString(0x1)->toU16String(), u"/r/out.html");
  EXPECT_EQ(b().getString(0x100)->toU16String(), u"x;y");
  EXPECT_EQ(b().listToReopen.toU16String(), u"/lists/site.qbw");  // written from the current list file
  EXPECT_TRUE(b().currentListFile.isEmpty());
  EXPECT_EQ(b().workingFolder.toU16String(), u"/work/folder");
  EXPECT_EQ(b().preRequestWaitMs, 250);
  EXPECT_EQ(b().Flags40.load(), 0x80000203u);
  EXPECT_EQ(b().Flags2.load(), 0x10000u);
  EXPECT_EQ(app->toolSettings->LastToolFile.toU16String(), u"/tools/t.txt");
  EXPECT_EQ(app->engineState->programRuns, 12);
}

TEST_F(SettingsStore, WhereTheSaverDiffersFromTheLoader) {
  writeFileBytes(configDirs.defaultsFile(), "[Software\\Kestrune\\Tarnwick v4\\Editor\\Tools]\n\"OnlyHere\" = dword 1\n");
  const std::string defaults = readFileBytes(configDirs.defaultsFile());
  startLoaded();
  struct Row {
    const char16_t* below;
    const char16_t* name;
  } loaderOnly[] = {
      {u"", u"InstallDirV180"},
      {u"", u"FirstTimeAfterInstallEditorV180"},
      {u"Editor\\Interface", u"QuickUpdateCheckDays"},
      {u"Editor\\Interface", u"EditorPreciseScrollbarsMaxSize"},
      {u"Editor\\Options", u"TagInserterConfigFileV180"},
      {u"Editor\\BatchWizard", u"DefaultHTMLScriptsV180"},
      {u"Editor\\BatchWizard", u"TargetListLimitMaximum"},
  };
  for (const Row& r : loaderOnly) remove(r.below, r.name);
  int fileTypeWrites = 0;
  setFileTypesWriter([&] { return ++fileTypeWrites, 0; });
  ASSERT_TRUE(saveEditorSettings());
  for (const Row& r : loaderOnly)
    EXPECT_FALSE(value(r.below, r.name)) << QString::fromStdU16String(r.name).toStdString();
  EXPECT_FALSE(value(u"Editor\\BatchWizard", u"PreRequestWait"));
  EXPECT_EQ(fileTypeWrites, 1);
  EXPECT_EQ(readFileBytes(configDirs.defaultsFile()), defaults);
  // Values the loader does not write back are written by the saver.
  EXPECT_EQ(text(u"Editor\\Interface", u"SelectedFolder"), s().SelectedFolder.toU16String());
  EXPECT_EQ(text(u"Editor\\Options", u"ScratchPad1FileV180"), o().ScratchPad1File.toU16String());
  EXPECT_EQ(text(u"Editor\\BatchWizard", u"LastOpenListFile"), u"");

  // The working folder is written empty only while it is the temporary folder itself.
  const std::u16string temp = app->engineState->tempFolder.toU16String();
  ASSERT_FALSE(temp.empty());
  b().workingFolder.setString(temp.c_str());
  saveEditorSettings();
  EXPECT_EQ(text(u"Editor\\BatchWizard", u"WorkingDirectory"), u"");
  const std::u16string upper = QString::fromStdU16String(temp).toUpper().toStdU16String();
  b().workingFolder.setString(upper.c_str());
  saveEditorSettings();
  EXPECT_EQ(text(u"Editor\\BatchWizard", u"WorkingDirectory"), upper);
  EXPECT_EQ(fileTypeWrites, 3);

  // The Open From Web dialog's box decides bit 0x00080000 of Flags40 while the dialog exists.
  s().Flags40 &= ~EditorSettings::kOpenFromWebUseCredentials;
  saveEditorSettings();
  EXPECT_FALSE(number(u"Editor\\Interface", u"Flags40") & EditorSettings::kOpenFromWebUseCredentials);
  setOpenFromWebCredentialsQuery([] { return 1; });
  saveEditorSettings();
  EXPECT_TRUE(number(u"Editor\\Interface", u"Flags40") & EditorSettings::kOpenFromWebUseCredentials);
  setOpenFromWebCredentialsQuery([] { return -1; });
  s().Flags40 &= ~EditorSettings::kOpenFromWebUseCredentials;
  saveEditorSettings();
  EXPECT_FALSE(number(u"Editor\\Interface", u"Flags40") & EditorSettings::kOpenFromWebUseCredentials);

  // A failing file-type writer makes the save fail.
  setFileTypesWriter([] { return -1; });
  EXPECT_FALSE(saveEditorSettings());
}

TEST_F(SettingsStore, InserterPositionsOnlyWhileTheInsertersExist) {
  startLoaded();
  auto* html = dynamic_cast<TestInserter*>(app->engineState->inserters->items[0]);
  ASSERT_NE(html, nullptr);
  html->top = 444;
  ASSERT_TRUE(saveEditorSettings());
  EXPECT_EQ(number(u"Editor\\Interface", u"TagInserterTop"), 444);
  // At exit the inserters are gone: the stored places stay as they were.
  html->top = 555;
  app->engineState->inserters->clear();
  ASSERT_TRUE(saveEditorSettings());
  EXPECT_EQ(number(u"Editor\\Interface", u"TagInserterTop"), 444);
}

TEST_F(SettingsStore, UpdateNoticeExpiresAfterThreeWeeks) {
  startLoaded();
  setLocalDateSource([] { return LocalDate{2018, 10, 24}; });
  stampStatusText(&s(), u"Version 18.1 is out");
  const int stamped = s().QuickUpdateCheckLastMessageDays_proV180;
  setLocalDateSource([] { return LocalDate{2018, 11, 14}; });  // 20 days later
  ASSERT_EQ(todayDayNumber() - stamped, 20);
  ASSERT_TRUE(saveEditorSettings());
  EXPECT_EQ(text(u"Editor\\Interface", u"QuickUpdateCheckLastMessage_proV180"), u"Version 18.1 is out");
  EXPECT_EQ(number(u"Editor\\Interface", u"QuickUpdateCheckLastMessageDays_proV180"), stamped);
  setLocalDateSource([] { return LocalDate{2018, 11, 15}; });
  ASSERT_TRUE(saveEditorSettings());
  EXPECT_EQ(text(u"Editor\\Interface", u"QuickUpdateCheckLastMessage_proV180"), u"");
  EXPECT_EQ(number(u"Editor\\Interface", u"QuickUpdateCheckLastMessageDays_proV180"), stamped + 21);
}

void refuseCommit(const std::string& tempPath) { std::filesystem::remove(tempPath); }

TEST_F(SettingsStore, SaveIntoAStoreThatRefusesReturnsFalse) {
  startLoaded();
  const std::string before = userStore();
  s().MainFormLeft = 77;
  orvane::platform::setRegistryCommitHookForTesting(&refuseCommit);
  EXPECT_FALSE(saveEditorSettings());
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  EXPECT_EQ(userStore(), before);
}

}  // namespace
}  // namespace orvane::test
