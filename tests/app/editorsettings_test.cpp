// The settings record: its defaults and default placement, the file-dialog filter list merged
// with the stored one, the filter indexes and the dialog adapter, the engine's validation-mode
// lookups, day numbers and the update notice; the editor options record and the text access of
// the Batch Wizard's default job options.
#include "app/editorsettings.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::string narrow(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)).toStdString(); }

class FakeScreen : public ScreenFacts {
 public:
  int ppi = 96;
  QSize size{800, 600};
  QRect work{0, 0, 800, 600};
  int pixelsPerInch() const override { return ppi; }
  QRect desktopRect() const override { return QRect(QPoint(0, 0), size); }
  QSize primaryScreenSize() const override { return size; }
  QRect workArea() const override { return work; }
};

class SettingsRecord : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  // The stored filter list, written straight into the store.
  void storeFilters(const std::vector<std::u16string>& entries) {
    Registry r;
    ASSERT_TRUE(r.openKey(kFileFiltersKey, true));
    for (size_t i = 0; i < entries.size(); ++i)
      r.writeString(u"String" + std::u16string(QString::number(i).toStdU16String()), entries[i]);
  }
  std::vector<std::u16string> listOf(const EditorSettings& s) {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < s.FileFilters.inarray; ++i) out.push_back(s.FileFilters.items[i]->text.toU16String());
    return out;
  }
  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  FakeScreen screen;
};

TEST_F(SettingsRecord, DefaultsAndPlacementFromTheScreen) {
  RegistryKeyChain chain(true);
  {
    EditorSettings s(&chain, nullptr, screen);
    EXPECT_EQ(s.MainFormLeft, 10);
    EXPECT_EQ(s.MainFormTop, 10);
    EXPECT_EQ(s.MainFormWidth, 780);
    EXPECT_EQ(s.MainFormHeight, 580);
    EXPECT_EQ(s.Flags40, 0x0DC2058Fu);
    EXPECT_EQ(s.Flags2V45, 0x3AB70200u);
    EXPECT_EQ(s.Flags3, 0x35FFCBF1u);
    EXPECT_EQ(s.Flags4, 0x3EFFFF00u);
    EXPECT_EQ(s.Flags5, 0x7FFFFF01u);
    EXPECT_EQ(s.TextInserterFlags, 0xFFDu);
    EXPECT_EQ(s.TipCurrentIndex, -1);
    EXPECT_EQ(s.Reopen.maxCount, 15);
    EXPECT_EQ(s.OpenFromWebPasswords.maxCount, 20);
    EXPECT_EQ(s.DefaultValidationMode.toU16String(), u"Errors only");
    EXPECT_EQ(s.SelectedFolder.toU16String(), QDir::homePath().toStdU16String());
    EXPECT_EQ(s.SelectedFolder2.toU16String(), QDir::homePath().toStdU16String());
    EXPECT_TRUE(s.isAutoUpdateEnabled());  // 0x00400000 is set in the default Flags5
  }
  screen.size = QSize(1920, 1080);
  screen.work = QRect(0, 0, 1920, 1040);
  EditorSettings wide(&chain, nullptr, screen);
  EXPECT_EQ(wide.MainFormLeft, 160);
  EXPECT_EQ(wide.MainFormWidth, 1600);
  EXPECT_EQ(wide.MainFormTop, 20);
  EXPECT_EQ(wide.MainFormHeight, 1000);
  screen.ppi = 192;  // 1600 doubled is wider than the work area: the margins stay
  EditorSettings scaled(&chain, nullptr, screen);
  EXPECT_EQ(scaled.MainFormLeft, 40);
  EXPECT_EQ(scaled.MainFormWidth, 1920 - 80);
}

TEST_F(SettingsRecord, InterfaceStyleFlags) {
  RegistryKeyChain chain(true);
  EditorSettings s(&chain, nullptr, screen);
  s.ResultsWindowFontName.setString(u"Arial");
  s.Flags4 &= ~EditorSettings::kLargerResultsFont;
  EXPECT_EQ(s.getInterfaceStyleFlags(192), 0x10);
  s.ResultsWindowFontName.setString(u"segoe ui");
  s.Flags4 |= EditorSettings::kLargerResultsFont;
  EXPECT_EQ(s.getInterfaceStyleFlags(96), 0x15);
  s.ResultsWindowFontName.setString(u"Segoe UI Light");
  EXPECT_EQ(s.getInterfaceStyleFlags(96), 0x14);
}

TEST_F(SettingsRecord, ValidationModeThroughTheEngine) {
  FakeEngine fake;
  RegistryKeyChain chain(true);
  EditorSettings s(&chain, nullptr, screen);
  s.DefaultValidationMode.setString(u"");
  EXPECT_EQ(s.getEngineConfigInteger(), -1);
  EXPECT_TRUE(fake.calls().empty());

  EditorApplication app(&editorApplication);
  app.engineState->editorJobHandle = 3;
  fake.answer("QELGetInteger4EZW", 21011, 4);
  fake.answerNullText("QELGetString2W", 11000);
  fake.answerText("QELGetString2W", 11000, u"Errors and warnings");
  s.DefaultValidationMode.setString(u"Accessibility");
  EXPECT_EQ(s.getEngineConfigInteger(), 4);
  s.getEngineConfigString(5);  // a mode the engine has no name for
  EXPECT_EQ(s.DefaultValidationMode.toU16String(), u"");
  s.getEngineConfigString(2);
  EXPECT_EQ(s.DefaultValidationMode.toU16String(), u"Errors and warnings");
  s.getEngineConfigString(0);
  EXPECT_EQ(s.DefaultValidationMode.toU16String(), u"");
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"QELGetInteger4EZW(3, 21011, \"Accessibility\")",
                                                    "QELGetString2W(3, 11000, 5)", "QELGetString2W(3, 11000, 2)"}));
}

TEST_F(SettingsRecord, FilterListMergedWithTheStoredOne) {
  std::vector<std::u16string> builtIn(std::begin(kBuiltInFileFilters), std::end(kBuiltInFileFilters));
  struct Case {
    const char* name;
    std::vector<std::u16string> stored;
    std::vector<std::u16string> expected;  // after the built-in list, or the whole list when replaced
    int css;
    size_t usable;
  };
  std::vector<std::u16string> withScss = builtIn;
  withScss[2] = u"css files (*.css;*.scss)";
  const Case cases[] = {
      {"empty key", {}, builtIn, 3, 17},
      {"own CSS entry", {u"css files (*.css;*.scss)"}, withScss, 1, 17},
      {"four of the user's own",
       {u"Alpha (*.a)", u"Beta (*.b)", u"Gamma (*.g)", u"Delta (*.d)"},
       [&] {
         auto v = builtIn;
         v.insert(v.end(), {u"Alpha (*.a)", u"Beta (*.b)", u"Gamma (*.g)"});
         return v;
       }(),
       3, 20},
      {"an entry without patterns", {u"Notes", u"Zeta Files (*.z)"},
       [&] {
         auto v = builtIn;
         v.insert(v.end(), {u"Notes", u"Zeta Files (*.z)"});
         return v;
       }(),
       3, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Registry r;
      r.deleteKey(kFileFiltersKey);
    }
    storeFilters(c.stored);
    RegistryKeyChain chain(true);
    EditorSettings s(&chain, nullptr, screen);
    EXPECT_EQ(listOf(s), c.expected);
    EXPECT_EQ(s.WebFilesFilterIndex, 15);
    EXPECT_EQ(s.CSSFilesFilterIndex, c.css);
    EXPECT_EQ(s.CSVFilesFilterIndex, 4);
    EXPECT_EQ(s.HTMLFilesFilterIndex, 6);
    EXPECT_EQ(s.JavaScriptFilesFilterIndex, 7);
    EXPECT_EQ(s.PHPFilesFilterIndex, 10);
    EXPECT_EQ(s.TextFilesFilterIndex, 13);
    EXPECT_EQ(s.XMLFilesFilterIndex, 17);
    const std::u16string text = s.FileDialogFilter.toU16String();
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), u'|')), 2 * c.usable - 1);
    EXPECT_TRUE(text.starts_with(u"All Files (*.*)|*.*|C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp|"));
    EXPECT_EQ(text.find(u"Notes"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Delta"), std::u16string::npos);
    if (c.css == 1) EXPECT_NE(text.find(u"|css files (*.css;*.scss)|*.css;*.scss|"), std::u16string::npos);

    // Written back: one value per entry, nothing beyond.
    Registry r;
    ASSERT_TRUE(r.openKey(kFileFiltersKey, false));
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(r.readString(u"String" + QString::number(i).toStdU16String()), c.expected[i]) << i;
    EXPECT_FALSE(r.valueExists(u"String" + QString::number(c.expected.size()).toStdU16String()));
    EXPECT_EQ(r.readInteger(u"FormatVersion"), 1);
    EXPECT_FALSE(r.valueExists(u"NumberOfStrings"));
  }
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(SettingsRecord, FilterIndexForSaving) {
  RegistryKeyChain chain(true);
  EditorSettings s(&chain, nullptr, screen);
  struct Case {
    int type;
    const char16_t* name;
    int expected;
  } cases[] = {
      {1, u"index.SHTML", 6}, {1, u"index.htm", 6},  {1, u"index.php", 15}, {1, u"", 15},   {13, u"a.JS", 7},
      {13, u"", 7},           {13, u"a.css", 15},    {3, u"x.PHP", 10},     {3, u"", 15},   {8, u"", 13},
      {8, u"notes.TXT", 13},  {8, u"t", 15},         {11, u"s.css", 3},     {22, u"d.xml", 17}, {22, u"d.xsd", 15},
      {40, u"t.csv", 4},      {40, u"", 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.getFileDialogFilterIndex(c.type, StrStoreW(c.name)), c.expected) << c.type << " " << narrow(c.name);
  s.HTMLFilesFilterIndex = 0;
  EXPECT_EQ(s.getFileDialogFilterIndex(1, StrStoreW(u"a.html")), 15);
}

TEST_F(SettingsRecord, DialogFiltersOnARealFileDialog) {
  RegistryKeyChain chain(true);
  EditorSettings s(&chain, nullptr, screen);
  const QStringList filters = fileDialogNameFilters(s.FileDialogFilter);
  ASSERT_EQ(filters.size(), 17);
  EXPECT_EQ(filters[0], QStringLiteral("All Files (*.*)"));
  EXPECT_EQ(filters[8], QStringLiteral("Perl Files (*.perl *.pl *.pls *.plx *.pm *.cgi)"));
  EXPECT_EQ(filters[16], QStringLiteral("XML Files (*.xml *.xsd)"));

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  dialog.selectNameFilter(filters[16]);
  EXPECT_EQ(dialog.selectedNameFilter(), filters[16]);
  EXPECT_EQ(model->nameFilters(), (QStringList{QStringLiteral("*.xml"), QStringLiteral("*.xsd")}));
  dialog.selectNameFilter(filters[8]);
  EXPECT_EQ(model->nameFilters().size(), 6);
  EXPECT_TRUE(model->nameFilters().contains(QStringLiteral("*.plx")));
}

void refuseCommit(const std::string& tempPath) { std::filesystem::remove(tempPath); }

TEST_F(SettingsRecord, RefusedWriteBackShowsOneBoxAndAsksToQuit) {
  RuntimeState state;
  RegistryKeyChain chain(true);
  orvane::platform::setRegistryCommitHookForTesting(&refuseCommit);
  {
    EditorSettings s(&chain, &state, screen);
    EXPECT_EQ(s.FileFilters.inarray, 17u);  // the record is still complete
    EXPECT_EQ(s.WebFilesFilterIndex, 15);
  }
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_NE(presenter.boxes[0].content.find(u"current-user.reg"), std::u16string::npos);
  EXPECT_TRUE(state.hasStateFlags(RuntimeState::kRunQueueThenClose));
  ASSERT_EQ(state.commandQueue.inarray, 1u);
  EXPECT_EQ(state.commandQueue.items[0]->text.toU16String(), u"-Quit");
}

TEST(DayNumbers, LocalDates) {
  struct Case {
    LocalDate date;
    int expected;
  } cases[] = {{{2018, 12, 31}, 737451}, {{2019, 1, 1}, 737451}, {{2018, 10, 24}, 737383}};
  for (const Case& c : cases) EXPECT_EQ(dayNumberOf(c.date), c.expected);
  setLocalDateSource([] { return LocalDate{2018, 10, 24}; });
  EXPECT_EQ(todayDayNumber(), 737383);
  setLocalDateSource({});
  EXPECT_GT(todayDayNumber(), 737451);
}

TEST_F(SettingsRecord, StampingTheUpdateNotice) {
  RegistryKeyChain chain(true);
  EditorSettings s(&chain, nullptr, screen);
  setLocalDateSource([] { return LocalDate{2018, 10, 24}; });
  stampStatusText(&s, u"New version");
  EXPECT_EQ(s.QuickUpdateCheckLastMessage_proV180.toU16String(), u"New version");
  EXPECT_EQ(s.QuickUpdateCheckLastMessageDays_proV180, 737383);
  setLocalDateSource([] { return LocalDate{2018, 12, 31}; });
  stampStatusText(&s, u"New version");  // the same text keeps its first day
  EXPECT_EQ(s.QuickUpdateCheckLastMessageDays_proV180, 737383);
  stampStatusText(&s, nullptr);  // null never equals: stored as empty, stamped today
  EXPECT_EQ(s.QuickUpdateCheckLastMessage_proV180.toU16String(), u"");
  EXPECT_EQ(s.QuickUpdateCheckLastMessageDays_proV180, 737451);
  setLocalDateSource({});
}

TEST(EditorOptions, NewRecord) {
  EditorOptionsRecord o;
  EXPECT_EQ(o.Flags40, 0x3FF003FDu);
  EXPECT_EQ(o.PrintFlags, 0xFFFFu);
  EXPECT_EQ(o.RightMargin, 80);
  EXPECT_EQ(o.SaveFileFormat, 2);  // LF, the line end of Linux
  EXPECT_EQ(o.DocChangeAction, 1);
  EXPECT_EQ(o.EditorFocusTime, 500);
  EXPECT_EQ(o.TabWidth, 4);
  EXPECT_EQ(o.IndentWidth, 1);
  EXPECT_EQ(o.DefaultFileExtension.toU16String(), u"html");
  EXPECT_EQ(o.BrowserPreviewExtensions.toU16String(), u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml");
  EXPECT_EQ(o.ClipboardWatchTags.toU16String(), u"body,head,html");
  EXPECT_EQ(o.EditorBackgroundColor, 0xFFFFFFu);
  EXPECT_EQ(o.EditorFontColor, 0x800000u);
  EXPECT_EQ(o.EditorLineNumberColor, 0u);
  EXPECT_EQ(o.EditorSelectedLineBgColor, 0xCEFFFCu);
  EXPECT_EQ(o.EditorFocusLineBgColor, 0x008000u);
  EXPECT_TRUE(o.NoExtensionFileTypeID.isEmpty());
  EXPECT_TRUE(o.ScratchPad1File.isEmpty());
}

TEST(EditorOptions, ClipboardWatchTags) {
  struct Case {
    const char16_t* tags;
    const char16_t* name;
    bool expected;
    uint32_t listSize;
  } cases[] = {
      {u"body,head,html", u"head", true, 3}, {u"body,head,html", u"HEAD", true, 3},
      {u"body,head,html", u"hea", false, 3}, {u"body,head,html", u"", false, 3},
      {u" body , ,p ", u"body", true, 2},    {u" body , ,p ", u"p", true, 2},
      {u" body , ,p ", u" body", false, 2},  {u",,,", u"", false, 0},
      {u",,,", u"p", false, 0},
  };
  for (const Case& c : cases) {
    EditorOptionsRecord o;
    o.ClipboardWatchTags.setString(c.tags);
    EXPECT_EQ(o.isClipboardWatchTag(StrStoreW(c.name)), c.expected) << narrow(c.tags) << " / " << narrow(c.name);
    EXPECT_EQ(o.ClipboardWatchTagList.inarray, c.listSize);
  }
}

TEST(EditorOptions, AssignKeepsFontsApartAndTheSplitListWhenTagsAreEqual) {
  EditorOptionsRecord source, target;
  source.EditorFont.name.setString(u"Consolas");
  source.EditorFont.size = 14;
  source.EditorFont.style = EditorFontRecord::kBold;
  source.TabWidth = 8;
  source.ScratchPad2File.setString(u"/tmp/pad2.txt");
  source.EditorBackgroundColor = 0x123456;
  ASSERT_TRUE(target.isClipboardWatchTag(StrStoreW(u"body")));
  const StringArrayItemW* firstItem = target.ClipboardWatchTagList.items[0];
  target.assign(source);  // equal tags: the split list stays
  EXPECT_EQ(target.ClipboardWatchTagList.inarray, 3u);
  EXPECT_EQ(target.ClipboardWatchTagList.items[0], firstItem);
  EXPECT_EQ(target.EditorFont.name.toU16String(), u"Consolas");
  EXPECT_EQ(target.EditorFont.size, 14);
  EXPECT_EQ(target.EditorFont.style, EditorFontRecord::kBold);
  EXPECT_EQ(target.TabWidth, 8);
  EXPECT_EQ(target.ScratchPad2File.toU16String(), u"/tmp/pad2.txt");
  EXPECT_EQ(target.EditorBackgroundColor, 0x123456u);
  source.EditorFont.name.setString(u"Other");
  source.EditorFont.size = 9;
  EXPECT_EQ(target.EditorFont.name.toU16String(), u"Consolas");
  EXPECT_EQ(target.EditorFont.size, 14);

  source.ClipboardWatchTags.setString(u"BODY,pre");  // differs (also by letter case): the list is rebuilt
  target.assign(source);
  EXPECT_EQ(target.ClipboardWatchTagList.inarray, 0u);
  EXPECT_TRUE(target.isClipboardWatchTag(StrStoreW(u"pre")));
  EXPECT_TRUE(target.isClipboardWatchTag(StrStoreW(u"body")));  // "BODY", letter case ignored
  EXPECT_FALSE(target.isClipboardWatchTag(StrStoreW(u"html")));  // no longer listed
}

TEST(BatchJobOptions, TextAccess) {
  BatchWizardJobOptions b;
  EXPECT_EQ(b.Flags2, 0xFFFEu);
  EXPECT_EQ(b.Flags40, 0x3FFD801Fu);
  b.setString(u"/r/report.html", BatchWizardJobOptions::kSetReportFile | BatchWizardJobOptions::kSetFooterFile);
  b.setString(u"a;b", BatchWizardJobOptions::kSetCaseInsensitiveStrings);
  b.setString(u"/r/s.css", BatchWizardJobOptions::kSetStyleSheetFile);
  b.setString(u"ignored", 0x10);
  EXPECT_EQ(b.getString(0x1)->toU16String(), u"/r/report.html");
  EXPECT_EQ(b.getString(0x3)->toU16String(), u"/r/report.html");  // no target list: the job's own
  EXPECT_EQ(b.getString(0x40)->toU16String(), u"/r/report.html");
  EXPECT_EQ(b.getString(0x8)->toU16String(), u"/r/s.css");
  EXPECT_EQ(b.getString(0x100)->toU16String(), u"a;b");
  for (int which : {0, 0x4, 0x10, 0x800})
    EXPECT_THROW(b.getString(which), Exception) << which;
  b.setString(nullptr, BatchWizardJobOptions::kSetReportFile);
  EXPECT_TRUE(b.getString(0x1)->isEmpty());

  TempDir dir;
  writeFileBytes(dir / "last.html", "<p>");
  const std::u16string existing = QString::fromStdString((dir / "last.html").string()).toStdU16String();
  b.setLastReportFile(StrStoreW(existing));
  EXPECT_EQ(b.getString(0x80)->toU16String(), existing);
  EXPECT_TRUE(b.stateFlags & BatchWizardJobOptions::kLastReportExists);
  b.setString(u"/no/such/report.html", BatchWizardJobOptions::kSetLastReportFile);
  EXPECT_FALSE(b.stateFlags & BatchWizardJobOptions::kLastReportExists);
  b.setLastReportFile(StrStoreW(existing));
  b.setLastReportFile(StrStoreW(u""));
  EXPECT_FALSE(b.stateFlags & BatchWizardJobOptions::kLastReportExists);
}

}  // namespace
}  // namespace orvane::test
