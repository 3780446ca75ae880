// The Batch Wizard's job options record: its defaults, copying for the options dialog, the
// verbosity kept in the two flag words, the report text and validation mode resolved against the
// engine, the tool names and the options dialog's ranges; the flag words through the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(BatchJobOptions, ANewRecordHoldsTheDefaultsWithNoReportScripts) {
  BatchWizardJobOptions o;
  EXPECT_EQ(o.tool, 1);
  EXPECT_EQ(o.sortWord, 0x21u);
  EXPECT_EQ(o.reportsPerPage, 10);
  EXPECT_EQ(o.Flags40.load(), 0x3FFD801Fu);
  EXPECT_EQ(o.Flags2.load(), 0xFFFEu);
  EXPECT_EQ(o.stateFlags, 0u);
  EXPECT_EQ(o.maxConcurrentHttpRequests, 10);
  EXPECT_EQ(o.targetListLimit, 1000);
  EXPECT_EQ(o.targetListLimitMaximum, 9999);
  EXPECT_EQ(o.urlDownloadTimeout, 60);
  EXPECT_EQ(o.preRequestWaitMs, 0);
  EXPECT_EQ(o.validationModeName.toU16String(), u"Errors only");
  EXPECT_EQ(o.validationModeIndex, -1);
  EXPECT_EQ(o.reportNavSpread, 3);
  EXPECT_EQ(o.reportSourceSpread, 150);
  EXPECT_EQ(o.reportText, nullptr);
  EXPECT_EQ(o.recentLists.maxCount, 20u);
  // No script from elsewhere is put on report pages unless the user names one.
  EXPECT_TRUE(o.defaultReportScripts.isEmpty());
  EXPECT_TRUE(o.fallbackReportScripts.isEmpty());
  EXPECT_EQ(o.verbosity(), BatchWizardJobOptions::kVerbosityMinimum);
}

TEST(BatchJobOptions, CopyFromKeepsTheSixFieldsItSkips) {
  const TempDir dir;
  const std::filesystem::path report = dir.path() / "last.html";
  writeFileBytes(report, "<p>");

  BatchWizardJobOptions from;
  from.tool = 7;
  from.sortWord = 0x10;
  from.Flags40 = 0x20;
  from.Flags2 = 0x1;
  from.targetListLimit = 5;
  from.validationModeName.setString(u"Strict");
  from.setString(u"/r/report.html", BatchWizardJobOptions::kSetReportFile | BatchWizardJobOptions::kSetXsltFile);
  from.setString(u"/r/style.css", BatchWizardJobOptions::kSetStyleSheetFile);
  from.setString(u"/r/other.html", BatchWizardJobOptions::kSetLastReportFile);
  from.defaultReportScripts.setString(u"https://from.example/a.js");
  from.fallbackReportScripts.setString(u"from.js");
  from.recentLists.addStringEx2(u"/from.lst", StringArrayStoreW::kPtrText, nullptr, 0);
  from.resetCachedText(BatchWizardJobOptions::kResetReportText);

  BatchWizardJobOptions to;
  to.setString(u"/mine.xsl", BatchWizardJobOptions::kSetXsltFile);
  to.setLastReportFile(StrStoreW(QString::fromStdString(report.string()).toStdU16String()));
  to.defaultReportScripts.setString(u"mine.js");
  to.fallbackReportScripts.setString(u"fallback.js");
  to.recentLists.addStringEx2(u"/mine.lst", StringArrayStoreW::kPtrText, nullptr, 0);
  EXPECT_EQ(&to.copyFrom(from), &to);

  EXPECT_EQ(to.tool, 7);
  EXPECT_EQ(to.sortWord, 0x10u);
  EXPECT_EQ(to.Flags40.load(), 0x20u);
  EXPECT_EQ(to.Flags2.load(), 0x1u);
  EXPECT_EQ(to.targetListLimit, 5);
  EXPECT_EQ(to.validationModeName.toU16String(), u"Strict");
  EXPECT_EQ(to.getString(BatchWizardJobOptions::kGetReportFile)->toU16String(), u"/r/report.html");
  EXPECT_EQ(to.getString(BatchWizardJobOptions::kGetStyleSheetFile)->toU16String(), u"/r/style.css");
  // Kept: the report text, the recent lists, the default and fallback scripts, the last report
  // file and the XSLT file.
  EXPECT_EQ(to.reportText, nullptr);
  ASSERT_EQ(to.recentLists.inarray, 1u);
  EXPECT_EQ(to.recentLists.items[0]->text.toU16String(), u"/mine.lst");
  EXPECT_EQ(to.defaultReportScripts.toU16String(), u"mine.js");
  EXPECT_EQ(to.fallbackReportScripts.toU16String(), u"fallback.js");
  EXPECT_EQ(to.getString(BatchWizardJobOptions::kGetLastReportFile)->toU16String(),
            QString::fromStdString(report.string()).toStdU16String());
  EXPECT_EQ(to.getString(BatchWizardJobOptions::kGetXsltFile)->toU16String(), u"/mine.xsl");
}

TEST(BatchJobOptions, VerbosityLivesInTheTwoFlagWords) {
  const struct {
    int level;
    int readBack;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 2}, {7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    BatchWizardJobOptions o;
    o.setVerbosity(3);
    o.setVerbosity(c.level);
    EXPECT_EQ(o.verbosity(), c.readBack);
    // The other bits stay.
    EXPECT_EQ(o.Flags40.load() & ~0x200u, 0x3FFD801Fu & ~0x200u);
    EXPECT_EQ(o.Flags2.load() & ~0x1000u, 0xFFFEu & ~0x1000u);
  }
}

TEST(BatchJobOptions, ResetCachedTextGivesAnEmptyReportTextAndResolvesTheModeWithoutCase) {
  ScopedXdgHome home;
  FakeEngine engine;
  auto app = makeSettingsApplication();
  app->engineState->editorJobHandle = 3;

  BatchWizardJobOptions o;
  o.resetCachedText(BatchWizardJobOptions::kResetReportText);
  ASSERT_NE(o.reportText, nullptr);
  FileStoreW* first = o.reportText.get();
  o.resetCachedText(BatchWizardJobOptions::kResetReportText);
  EXPECT_NE(o.reportText.get(), first);
  EXPECT_EQ(o.validationModeIndex, -1);  // bit 0x1 alone resolves nothing
  EXPECT_TRUE(engine.callsOf("QELGetIntegerEZ").empty());

  const struct {
    const char* name;
    const char16_t* mode;
    std::vector<std::u16string> names;  // the engine's modes in order
    int index;
  } cases[] = {
      {"a name differing in case", u"errors ONLY", {u"Strict", u"Errors only", u"Tidy"}, 1},
      {"the first equal one", u"strict", {u"Strict", u"STRICT"}, 0},
      {"a name the engine does not list", u"Loose", {u"Strict", u"Errors only"}, -1},
      {"no modes", u"Strict", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.forgetAnswers("QELGetString2W", 11000);
    engine.answerOnly("QELGetIntegerEZ", 4005, int32_t(c.names.size()));
    for (const std::u16string& name : c.names) engine.answerText("QELGetString2W", 11000, name);
    engine.clearCalls();
    o.validationModeName.setString(c.mode);
    o.validationModeIndex = 5;
    o.resetCachedText(BatchWizardJobOptions::kResolveValidationMode);
    EXPECT_EQ(o.validationModeIndex, c.index);
    ASSERT_FALSE(engine.callsOf("QELGetIntegerEZ").empty());
    EXPECT_EQ(engine.callsOf("QELGetIntegerEZ")[0], "QELGetIntegerEZ(3, 4005)");
  }
  // A missing engine answer (-1 modes) leaves the index unresolved.
  engine.forgetAnswers("QELGetIntegerEZ", 4005);
  o.resetCachedText(BatchWizardJobOptions::kResolveValidationMode);
  EXPECT_EQ(o.validationModeIndex, -1);
}

TEST(BatchJobOptions, ToolNames) {
  const struct {
    int tool;
    int flags;
    const char16_t* mode;
    const char16_t* name;
  } cases[] = {
      {0, 1, u"Errors only", u"Error"},
      {1, 0, u"Errors only", u"Validate"},
      {1, 1, u"Errors only", u"Validate (Errors only)"},
      {1, 1, u"", u"Validate"},
      {2, 1, u"Errors only", u"Uppercase"},
      {7, 0, u"Errors only", u"Link check"},
      {10, 0, u"Errors only", u"HTML Tidy"},
      {11, 1, u"Errors only", u"HTML Tidy"},
      {12, 0, u"Errors only", u"Error"},
  };
  for (const auto& c : cases) {
    BatchWizardJobOptions o;
    o.tool = c.tool;
    o.validationModeName.setString(c.mode);
    StrStoreW out(u"old text");
    EXPECT_EQ(&o.getToolName(out, c.flags), &out);
    EXPECT_EQ(out.toU16String(), c.name) << c.tool << " " << c.flags;
  }
}

TEST(BatchJobOptions, TheOptionsDialogsRanges) {
  BatchWizardJobOptions o;
  o.reportsPerPage = 0;
  o.reportNavSpread = -4;
  o.reportSourceSpread = -1;
  o.targetListLimitMaximum = 500;
  o.targetListLimit = 600;
  o.maxConcurrentHttpRequests = 101;
  o.urlDownloadTimeout = 0;
  o.preRequestWaitMs = 1000001;
  o.clampDialogNumbers();
  EXPECT_EQ(o.reportsPerPage, 1);
  EXPECT_EQ(o.reportNavSpread, 0);
  EXPECT_EQ(o.reportSourceSpread, 10);
  EXPECT_EQ(o.targetListLimit, 500);
  EXPECT_EQ(o.maxConcurrentHttpRequests, 100);
  EXPECT_EQ(o.urlDownloadTimeout, 1);
  EXPECT_EQ(o.preRequestWaitMs, 1000000);

  o.targetListLimit = 0;
  o.maxConcurrentHttpRequests = 0;
  o.urlDownloadTimeout = 1001;
  o.preRequestWaitMs = -5;
  o.clampDialogNumbers();
  EXPECT_EQ(o.targetListLimit, 1);
  EXPECT_EQ(o.maxConcurrentHttpRequests, 1);
  EXPECT_EQ(o.urlDownloadTimeout, 1000);
  EXPECT_EQ(o.preRequestWaitMs, 0);
  // Values inside the ranges stay.
  BatchWizardJobOptions defaults;
  defaults.clampDialogNumbers();
  EXPECT_EQ(defaults.targetListLimit, 1000);
  EXPECT_EQ(defaults.reportSourceSpread, 150);
}

}  // namespace
}  // namespace orvane::test
