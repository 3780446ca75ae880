// Engine output into a document against the recording engine: a text tool's output loaded with its
// code page, the structure document built once per result and released through the main window's
// waiting list, the step to the first new message, the tab redraw.
#include <gtest/gtest.h>

#include <QTabBar>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/engineoutput.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/fakeengine.h"
#include "tests/support/recordingwindows.h"

namespace {

using orvane::test::FakeEngine;
using Calls = std::vector<std::string>;

class RecordingWindowActions : public orvane::test::RecordingDocumentWindowServices {
 public:
  ~RecordingWindowActions() override {
    for (EditDocument* document : waiting) delete document;
  }
  void queueDocumentForFree(EditDocument* document) override { waiting.push_back(document); }
  EditDocument* createEditDocument(int setupFlags) override {
    log.push_back("create " + std::to_string(setupFlags));
    return refuseDocuments ? nullptr : orvane::test::RecordingDocumentWindowServices::createEditDocument(setupFlags);
  }
  int updateTabCaption(Document*, QTabBar*, int flags) override {
    log.push_back("tab " + std::to_string(flags));
    return 0;
  }
  MainPage mainPageShown() override { return mainPage; }
  ResultsPage resultsPageShown() override { return resultsPage; }
  bool resultsPageTabVisible(ResultsPage page) override { return visible.count(page) > 0; }
  void stepMessage(QObject*, int flags) override { log.push_back("step " + std::to_string(flags)); }

  MainPage mainPage = MainPage::Editors;
  ResultsPage resultsPage = ResultsPage::Messages;
  std::map<ResultsPage, bool> visible;
  bool refuseDocuments = false;
  std::vector<EditDocument*> waiting;
  std::vector<std::string> log;
};

class EngineOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    renewEngine();
  }
  // A fresh recording engine: no calls, no answers left over.
  void renewEngine() {
    engine_.reset();
    engine_ = std::make_unique<FakeEngine>();
    engine_->answer("QELFreeHandle", FakeEngine::kAny, 0);
  }
  FakeEngine& fake() { return *engine_; }
  void TearDown() override {
    setDocumentCountQuery(nullptr);
    setDocumentWindowServices(nullptr);
  }
  void scriptOutput(int count, const std::vector<const char16_t*>& lines, int codePage = -1, int bom = 0) {
    fake().answer("QELGetIntegerEZ", 6002, count);
    fake().answer("QELGetIntegerEZ", 6023, codePage);
    fake().answer("QELGetIntegerEZ", 6024, bom);
    for (const char16_t* line : lines) {
      if (line)
        fake().answerText("QELGetString2W", 12000, line);
      else
        fake().answerNullText("QELGetString2W", 12000);
    }
  }
  void scriptStructure(int count, const std::vector<const char16_t*>& lines) {
    fake().answer("QELGetIntegerEZ", 6004, count);
    for (const char16_t* line : lines) {
      if (line)
        fake().answerText("QELGetString2W", 12002, line);
      else
        fake().answerNullText("QELGetString2W", 12002);
    }
  }

  std::unique_ptr<FakeEngine> engine_;
  EditorApplication app{&editorApplication};
  RecordingWindowActions form;
};

std::vector<std::u16string> linesOf(EditDocument* document) { return document->lines(); }

// ---- Loading a tool's output ----

TEST_F(EngineOutputTest, OutputLinesAreLoadedWithoutTheNullOnesAndWithoutUndo) {
  EditDocument target;
  target.setText(u"old text");
  target.setCodePage(65001);
  scriptOutput(3, {u"<p>one</p>", nullptr, u"<p>three</p>"});

  EXPECT_TRUE(loadEngineOutputIntoDocument(&target, nullptr, 7));
  EXPECT_EQ(linesOf(&target), (std::vector<std::u16string>{u"<p>one</p>", u"<p>three</p>"}));
  EXPECT_EQ(target.codePage(), 65001);  // -1: kept
  EXPECT_FALSE(target.canUndo());
  EXPECT_EQ(target.updateDepth(), 0);
  EXPECT_EQ(fake().calls(), (Calls{"QELGetIntegerEZ(7, 6002)", "QELGetIntegerEZ(7, 6023)", "QELGetString2W(7, 12000, 0)",
                                 "QELGetString2W(7, 12000, 1)", "QELGetString2W(7, 12000, 2)"}));
}

TEST_F(EngineOutputTest, NoTargetOrNoLineCountLoadsNothing) {
  EXPECT_FALSE(loadEngineOutputIntoDocument(nullptr, nullptr, 7));
  EXPECT_TRUE(fake().calls().empty());

  EditDocument target;
  target.setText(u"old text");
  scriptOutput(-1, {});
  EXPECT_FALSE(loadEngineOutputIntoDocument(&target, nullptr, 7));
  EXPECT_EQ(target.linesCount(), 0);
}

TEST_F(EngineOutputTest, TheOutputsCodePageAndMarkGoToTheOwnerOrTheTarget) {
  EditDocument target;
  scriptOutput(1, {u"x"}, 1252, 1);
  EXPECT_TRUE(loadEngineOutputIntoDocument(&target, nullptr, 7));
  EXPECT_EQ(target.codePage(), 1252);
  EXPECT_TRUE(target.hasPreamble());

  Document owner(nullptr);
  EditDocument other;
  renewEngine();
  scriptOutput(1, {u"y"}, 1252, 1);
  EXPECT_TRUE(loadEngineOutputIntoDocument(&other, &owner, 7));
  EXPECT_EQ(owner.codePage, 1252);
  EXPECT_EQ(owner.saveCodePage, 1252);
  EXPECT_TRUE(owner.usePreamble);
  EXPECT_TRUE(owner.saveUsePreamble);
  EXPECT_EQ(owner.editDocument->codePage(), 1252);
  EXPECT_TRUE(owner.editDocument->hasPreamble());
  EXPECT_EQ(linesOf(&other), std::vector<std::u16string>{u"y"});
}

TEST_F(EngineOutputTest, AThrowingLineReadClosesTheUpdateAndPassesOn) {
  EditDocument target;
  scriptOutput(3, {u"a"});
  static int reads;
  reads = 0;
  const auto saved = QEL.QELGetString2W;
  QEL.QELGetString2W = [](int32_t, int32_t, int32_t) -> const char16_t* {
    if (++reads == 2) throw std::runtime_error("read failed");
    return u"line";
  };
  EXPECT_THROW(loadEngineOutputIntoDocument(&target, nullptr, 7), std::runtime_error);
  QEL.QELGetString2W = saved;
  EXPECT_EQ(target.updateDepth(), 0);
  EXPECT_FALSE(target.canUndo());
  EXPECT_EQ(linesOf(&target), std::vector<std::u16string>{u"line"});
}

// ---- Applying output to a document ----

TEST_F(EngineOutputTest, ToolOutputReplacesTheTextWithTheSaveEncodingAndMarksItModified) {
  Document document(nullptr);
  document.editDocument->setText(u"before");
  document.saveCodePage = 1252;
  document.saveUsePreamble = true;
  scriptOutput(2, {u"after 1", u"after 2"});

  EXPECT_EQ(document.applyEngineOutputText(7, 1), 0);
  EXPECT_EQ(linesOf(document.editDocument), (std::vector<std::u16string>{u"after 1", u"after 2"}));
  EXPECT_EQ(document.editDocument->codePage(), 1252);
  EXPECT_TRUE(document.editDocument->hasPreamble());
  EXPECT_TRUE(document.editDocument->modified());

  // Flag 4 leaves the text alone.
  fake().clearCalls();
  EXPECT_EQ(document.applyEngineOutputText(7, 4), 0);
  EXPECT_EQ(linesOf(document.editDocument), (std::vector<std::u16string>{u"after 1", u"after 2"}));
  EXPECT_TRUE(fake().calls().empty());
}

TEST_F(EngineOutputTest, WithoutOutputTheUsersTextStays) {
  Document document(nullptr);
  document.editDocument->setText(u"keep me");
  document.editDocument->setModified(false);
  scriptOutput(-1, {});
  EXPECT_EQ(document.applyEngineOutputText(7, 1), -3);
  EXPECT_EQ(document.editDocument->text(), u"keep me");
  EXPECT_FALSE(document.editDocument->modified());
}

TEST_F(EngineOutputTest, TheStructureDocumentIsBuiltOncePerResult) {
  Document document(nullptr);
  document.editDocument->setText(u"untouched");
  document.resultHandle = 5;
  scriptStructure(2, {u"html", u"  body"});

  EXPECT_EQ(document.applyEngineOutputText(5, 6), 0);
  ASSERT_NE(document.structureDocument, nullptr);
  EditDocument* first = document.structureDocument;
  EXPECT_EQ(linesOf(first), (std::vector<std::u16string>{u"html", u"  body"}));
  EXPECT_EQ(first->syntaxScheme(), QStringLiteral("HTML"));
  EXPECT_TRUE(document.stateFlags & Document::kStructureBuilt);
  EXPECT_EQ(document.editDocument->text(), u"untouched");
  EXPECT_EQ(form.log, Calls{"create 1"});

  // Again for the same result: nothing is read or appended.
  fake().clearCalls();
  EXPECT_EQ(document.applyEngineOutputText(5, 6), 0);
  EXPECT_EQ(document.structureDocument, first);
  EXPECT_EQ(first->linesCount(), 2);
  EXPECT_TRUE(fake().calls().empty());

  // Cleared with the results: the old document waits for the idle pass; a new one is built.
  document.clearResultViews(1);
  EXPECT_FALSE(document.stateFlags & Document::kStructureBuilt);
  EXPECT_EQ(form.waiting, std::vector<EditDocument*>{first});
  document.resultHandle = 6;
  renewEngine();
  scriptStructure(1, {u"svg"});
  EXPECT_EQ(document.applyEngineOutputText(6, 6), 0);
  ASSERT_NE(document.structureDocument, nullptr);
  EXPECT_EQ(linesOf(document.structureDocument), std::vector<std::u16string>{u"svg"});
  document.resultHandle = -1;
}

TEST_F(EngineOutputTest, StructureFailuresKeepWhatWasBuilt) {
  struct Case {
    const char* name;
    int32_t handle;
    int count;
    std::vector<const char16_t*> lines;
    int code;
    std::vector<std::u16string> kept;
    bool built;
  };
  const std::vector<Case> cases = {
      {"no result", -1, 0, {}, 0, {}, true},
      {"no line count", 5, -2, {}, -2, {}, false},
      {"a missing line", 5, 3, {u"html", nullptr}, -1, {u"html"}, false},
      {"no lines", 5, 0, {}, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renewEngine();
    scriptStructure(c.count, c.lines);
    Document document(nullptr);
    EXPECT_EQ(document.applyEngineOutputText(c.handle, 6), c.code);
    ASSERT_NE(document.structureDocument, nullptr);
    EXPECT_EQ(linesOf(document.structureDocument), c.kept);
    EXPECT_EQ(bool(document.stateFlags & Document::kStructureBuilt), c.built);
    if (c.code == -1) {
      // The compound edit was closed: a later edit undoes alone.
      document.structureDocument->appendLine(u"later");
      document.structureDocument->undo();
      EXPECT_EQ(linesOf(document.structureDocument), c.kept);
    }
  }
}

TEST_F(EngineOutputTest, NoStructureDocumentCanBeMade) {
  form.refuseDocuments = true;
  Document document(nullptr);
  EXPECT_EQ(document.applyEngineOutputText(5, 6), 0);
  EXPECT_EQ(document.structureDocument, nullptr);
  EXPECT_FALSE(document.stateFlags & Document::kStructureBuilt);
}

// ---- After a validation ----

TEST_F(EngineOutputTest, TheFirstMessageOfThePageThatHasOne) {
  struct Case {
    const char* name;
    ResultsPage page;
    int errors, warnings;
    std::map<int, int> counts;
    std::vector<ResultsPage> visible;
    Calls expected;
  };
  const std::vector<Case> cases = {
      {"errors page", ResultsPage::Errors, 3, 0, {{0x2000, 5}}, {}, {"step 3"}},
      {"warnings page", ResultsPage::Warnings, 0, 2, {{0x2000, 5}}, {}, {"step 3"}},
      {"errors page without errors", ResultsPage::Errors, 0, 2, {{0x2000, 5}}, {}, {"step 7"}},
      {"grouped", ResultsPage::Messages, 0, 0, {{0x4000, 1}}, {ResultsPage::Grouped}, {"step 11"}},
      {"grouped tab hidden", ResultsPage::Messages, 0, 0, {{0x4000, 1}}, {}, {}},
      {"styles", ResultsPage::Messages, 0, 0, {{0x10000, 1}}, {ResultsPage::Styles}, {"step 19"}},
      {"accessibility", ResultsPage::Grouped, 0, 0, {{0x20000, 2}}, {ResultsPage::Accessibility}, {"step 35"}},
      {"accessibility hidden", ResultsPage::Messages, 0, 0, {{0x20000, 2}}, {ResultsPage::Styles}, {}},
      {"none", ResultsPage::Errors, 0, 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renewEngine();
    fake().answer("QELGetIntegerEZ", 6000, c.errors);
    fake().answer("QELGetIntegerEZ", 6001, c.warnings);
    const std::map<int, int> counts = c.counts;
    setDocumentCountQuery([counts](Document*, int code) {
      auto it = counts.find(code);
      return it == counts.end() ? 0 : it->second;
    });
    form.log.clear();
    form.resultsPage = c.page;
    form.visible.clear();
    for (ResultsPage p : c.visible) form.visible[p] = true;
    Document document(nullptr);
    document.resultHandle = 5;
    document.flags |= Document::kNewLinks;
    document.updateResultsPageIfShown(nullptr, 1);
    EXPECT_EQ(form.log, c.expected);
    EXPECT_FALSE(document.flags & Document::kNewLinks);
    document.resultHandle = -1;
  }
}

TEST_F(EngineOutputTest, TheStepWaitsUntilTheEditorsAreShown) {
  setDocumentCountQuery([](Document*, int code) { return code == 0x2000 ? 4 : 0; });
  Document document(nullptr);
  document.flags |= Document::kNewLinks;
  form.mainPage = MainPage::Other;  // the browser page
  document.updateResultsPageIfShown(nullptr, 0);
  EXPECT_TRUE(form.log.empty());
  EXPECT_TRUE(document.flags & Document::kNewLinks);

  form.mainPage = MainPage::Editors;
  document.updateResultsPageIfShown(nullptr, 0);
  EXPECT_EQ(form.log, Calls{"step 6"});
  EXPECT_FALSE(document.flags & Document::kNewLinks);

  // A preview page counts as shown; without a result there is no errors step.
  form.log.clear();
  form.mainPage = MainPage::Preview;
  form.resultsPage = ResultsPage::Errors;
  document.updateResultsPageIfShown(nullptr, 0);
  EXPECT_EQ(form.log, Calls{"step 6"});
  EXPECT_TRUE(fake().callsOf("QELGetIntegerEZ").empty());
}

TEST_F(EngineOutputTest, TheTabIsRedrawnOnlyWithATabControl) {
  Document untabbed(nullptr);
  untabbed.updateTabCaption(3);
  EXPECT_TRUE(form.log.empty());
  QTabBar tabs;
  Document tabbed(&tabs);
  tabbed.updateTabCaption(3);
  tabbed.updateTabCaption(1);
  EXPECT_EQ(form.log, (Calls{"tab 2", "tab 0"}));
}

}  // namespace
