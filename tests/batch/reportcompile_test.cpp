// The report's end: the section rule over its truth table, and opening the report (the option,
// the user function onBeforeReportOpen and its variable, the path the engine is asked to show).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/targetlistoptions.h"
#include "app/volatileclass.h"
#include "batch/batchjob.h"
#include "document/linkrecords.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using O = BatchWizardJobOptions;
using T = BatchWizTargetClass;

std::string narrow(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)).toStdString(); }
std::u16string wide(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

class ReportCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answer("QELDisplayHelpW", FakeEngine::kAny, 0);
    options().setVerbosity(O::kVerbosityModerate);
  }
  static O& options() { return *appBatchJobOptions(); }
  static void load(BatchWizardJobClass& j, const std::u16string& program) {
    std::lock_guard<std::recursive_mutex> hold(j.scriptLock);
    auto store = std::make_unique<QZProgramStore>();
    store->tokenize(StrStoreW(program), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(store->errors && store->errors->isSet);
    j.interpreter.program = std::move(store);
    j.userFunctionsActive = true;
  }
  static std::vector<std::string> lines(BatchWizardJobClass& j) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(j.statusLock);
    j.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(ReportCompile, SectionRule) {
  struct Case {
    const char* name;
    uint32_t flags;  // the job's first flag word: 0x08 errors only, 0x100 always a link report
    int tool;
    bool linkcheck, failed, links;
    int32_t errors, warnings, badLinks, misspellings;
    bool reported;
  } cases[] = {
      {"option off: every target without a failure", 0, 1, false, false, false, -1, -1, 0, -1, true},
      {"errors only, nothing above zero", 0x08, 1, false, false, false, 0, 0, 0, -1, false},
      {"errors only, a warning", 0x08, 1, false, false, false, 0, 1, 0, -1, true},
      {"errors only, a bad link", 0x08, 1, false, false, false, 0, 0, 2, -1, true},
      {"failed, no link check", 0, 1, false, true, true, 3, 0, 2, -1, false},
      {"failed, link check, bad links", 0, 1, true, true, true, 0, 0, 2, -1, true},
      {"failed, link check, no list", 0, 1, true, true, false, 0, 0, 2, -1, false},
      {"failed spell check with misspellings", 0, 8, false, true, false, 0, 0, 0, 4, true},
      {"failed Validate with misspellings", 0, 1, false, true, false, 0, 0, 0, 4, false},
      {"errors only, links, none bad, no always", 0x08, 1, true, false, true, 0, 0, 0, -1, false},
      {"errors only, links, none bad, always", 0x108, 1, true, false, true, 0, 0, 0, -1, true},
      {"never read, errors only", 0x08, 1, false, false, false, -1, -1, 0, -1, false},
  };
  for (const Case& c : cases) {
    BatchWizardJobClass job(nullptr);
    job.optionFlags = c.flags;
    job.tool = c.tool;
    if (c.linkcheck) {
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      job.jobVariable().arraySetString(u"1", u"linkcheck", 0);
    }
    T target(&job);
    if (c.failed) target.flags2 |= T::kNotProcessed;
    if (c.links) target.links = std::make_unique<EditorLinkList>();
    target.errors = c.errors;
    target.warnings = c.warnings;
    target.badLinks = c.badLinks;
    target.misspellings = c.misspellings;
    EXPECT_EQ(job.isTargetReported(&target), c.reported) << c.name;
  }
}

TEST_F(ReportCompile, OpeningTheReport) {
  TempDir dir;
  const std::string report = (dir / "site.html").string();
  writeFileBytes(dir / "site.html", "<p>report</p>");
  writeFileBytes(dir / "other.html", "<p>other</p>");
  const std::string notOpened =
      "1 Report file(s) successfully written. The option to automatically open the report is not enabled.";
  struct Case {
    const char* name;
    bool option;
    const char16_t* program;  // null: no user functions
    bool opened;
    const char* obro;  // "<none>", "<undefined>" or the value's text after the decision
    std::string path = "";
  } cases[] = {
      {"no event, option off", false, nullptr, false, "<none>"},
      {"no event, option on", true, u"function other() { }", true, "<none>"},
      {"option off, event sets 1", false, u"function onBeforeReportOpen() { $obro_open = 1; }", true, "1"},
      {"option on, event sets 0", true, u"function onBeforeReportOpen() { $obro_open = 0; }", false, "0"},
      {"option on, event sets \"0\"", true, u"function onBeforeReportOpen() { $obro_open = \"0\"; }", false, "0"},
      {"event removes the variable", false, u"function onBeforeReportOpen() { unDefine(\"obro_open\"); }", true,
       "<none>"},
      {"a script error: the option decides", true, u"function onBeforeReportOpen() { $x = nosuch(1); }", true, "1"},
      {"a new file name", false,
       u"function onBeforeReportOpen() { $obro_open = 1; $_JOB[\"report\"][\"filename\"] = $newname; }", true, "1",
       (dir / "other.html").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchWizardJobClass job(nullptr);
    job.takeOptionSnapshot();
    job.jobOptions->Flags40 = c.option ? 0x10000u : 0u;
    job.setReportFilename(StrStoreW(wide(report).c_str()));
    if (c.program) {
      load(job, c.program);
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      job.interpreter.globals.getOrAddValue(u"newname", 0)->value.setUnicodeStringValue(
          wide((dir / "other.html").string()));
    }
    engine.clearCalls();
    job.openReport();
    const std::string shown = c.path.empty() ? report : c.path;
    std::vector<std::string> log = lines(job);
    std::erase_if(log, [](const std::string& l) { return l.find("Executing user function") != std::string::npos ||
                                                         l.find("An error occurred") != std::string::npos; });
    if (c.opened) {
      EXPECT_EQ(log, (std::vector<std::string>{"1 Opening HTML report file..."}));
      ASSERT_EQ(engine.callsOf("QELDisplayHelpW").size(), 1u);
      EXPECT_NE(engine.callsOf("QELDisplayHelpW")[0].find("35001, \"" + shown + "\""), std::string::npos)
          << engine.callsOf("QELDisplayHelpW")[0];
      EXPECT_EQ(narrow(options().getString(O::kGetLastReportFile)->view()), shown);
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{notOpened}));
      EXPECT_TRUE(engine.callsOf("QELDisplayHelpW").empty());
    }
    SymbolEntry* obro = job.interpreter.globals.findValue(u"obro_open", 0);
    EXPECT_EQ(obro ? std::to_string(readAnswerNumber(obro->value)) : "<none>", c.obro);
  }

  // Minimum verbosity: no "Opening" line. An empty or missing path: no display, the new line.
  BatchWizardJobClass quiet(nullptr);
  quiet.takeOptionSnapshot();
  quiet.jobOptions->Flags40 = 0x10000u;
  quiet.optionFlags2 = O::kFlags2VerbosityMinimum;
  quiet.setReportFilename(StrStoreW(wide(report).c_str()));
  engine.clearCalls();
  quiet.openReport();
  EXPECT_TRUE(lines(quiet).empty());
  EXPECT_EQ(engine.callsOf("QELDisplayHelpW").size(), 1u);
  for (const std::string& path : {std::string(), (dir / "gone.html").string(), dir.path().string()}) {
    BatchWizardJobClass missing(nullptr);
    missing.takeOptionSnapshot();
    missing.jobOptions->Flags40 = 0x10000u;
    missing.setReportFilename(StrStoreW(wide(path).c_str()));
    engine.clearCalls();
    missing.openReport();
    EXPECT_EQ(lines(missing), (std::vector<std::string>{"1 Can't open the report file \"" + path + "\"."}));
    EXPECT_TRUE(engine.callsOf("QELDisplayHelpW").empty());
    EXPECT_EQ(narrow(options().getString(O::kGetLastReportFile)->view()), path);
  }
}

}  // namespace
}  // namespace orvane::test
