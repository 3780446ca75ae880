// The results window's refresh from a document: which fillers run for the page in front and the
// request word, in which order, what stops the chain, the tab captions and images, the summary and
// the jump afterwards; with recording fillers and canned results read through the recording engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/resultviews.h"
#include "tests/app/appfakes.h"
#include "tests/document/resultswindowfake.h"
#include "tests/document/scriptedmessages.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::kResult;
using orvane::test::Msg;
using orvane::test::ResultsWindowFake;
using orvane::test::script;
using Sheet = DocumentWindowServices::ResultsSheet;
using Log = std::vector<std::string>;

// Notes each filler it runs ("list 0x100" names the list's flags beyond the request), answering
// from its table; reading the result reads only the messages.
class RecordingFillers : public ResultViewFillers {
 public:
  RecordingFillers(ResultsWindowFake& form, Log& log) : window_(form), log_(log) {}
  void readResult(Document* document, int) override {
    log_.push_back("read");
    document->collectEngineMessages(8);
  }
  int fillStructurePage(Document*, int) override { return note("structure"); }
  int updateLinksResults(Document*, int) override { return note("links"); }
  int fillMessagesList(Document*, QTreeWidget* list, int what) override {
    const char* name = list == window_.main ? "main" : list == window_.errors ? "errors" : list == window_.warnings ? "warnings" : "?";
    return note(std::string("list ") + name + " " + std::to_string(what));
  }
  int updateLineMessagesList(Document*, int) override { return note("line"); }
  int fillMessageTree(Document*, int kind, int) override { return note("tree " + std::to_string(kind)); }
  void showLinkSummary(Document*) override { log_.push_back("link summary"); }
  void showResultCounts(Document*) override { log_.push_back("counts"); }

  std::map<std::string, int> answers;  // by the filler's first word

 private:
  int note(const std::string& what) {
    log_.push_back(what);
    const auto found = answers.find(what.substr(0, what.find(' ')));
    return found == answers.end() ? 0 : found->second;
  }
  ResultsWindowFake& window_;
  Log& log_;
};

class ResultViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake->answer("QELFreeHandle", FakeEngine::kAny, 0);
    appSettings()->Flags2V45 = 0;  // no categorised message is listed on Main
    setResultViewFillers(&fillers);
  }
  void TearDown() override { setResultViewFillers(nullptr); }

  std::unique_ptr<Document> withResult(const std::vector<Msg>& messages) {
    script(*fake, messages);
    auto document = std::make_unique<Document>(nullptr);
    document->editDocument->appendLine(u"<p>");
    document->resultHandle = kResult;
    document->messageStore->collected = false;
    document->messagesView = form.main;
    return document;
  }

  // The log of one refresh, with the jump (noted by the form) at its end.
  Log refresh(Document& document, Sheet page, int what, bool structurePanel, int* result) {
    form.page = page;
    form.structurePanel = structurePanel;
    form.log.clear();
    log.clear();
    *result = refreshDocumentResultViews(&document, what);
    Log out = log;
    for (const std::string& line : form.log) out.push_back(line);
    return out;
  }

  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  std::unique_ptr<FakeEngine> fake = std::make_unique<FakeEngine>();
  ResultsWindowFake form;
  Log log;
  RecordingFillers fillers{form, log};
};

TEST_F(ResultViewsTest, ThePageInFrontChoosesTheFillersInTheirOrder) {
  struct Case {
    Sheet page;
    int what;
    bool structurePanel;
    Log calls;
  } cases[] = {
      {Sheet::Messages, 0, false, {"read", "list main 0"}},
      {Sheet::Messages, 0x02, true, {"read", "structure", "list main 2"}},
      {Sheet::Errors, 0x10, false, {"read", "list errors 272", "counts", "jump 26"}},
      {Sheet::Warnings, 0x01, false, {"read", "list warnings 513"}},
      {Sheet::Grouped, 0x08, false, {"read", "links", "tree 0"}},
      {Sheet::Grouped, 0x11, false, {"read", "tree 0", "counts", "jump 25"}},
      {Sheet::Accessibility, 0x10, false, {"read", "tree 1", "counts", "jump 56"}},
      {Sheet::Styles, 0x10, true, {"read", "structure", "tree 2", "counts", "jump 28"}},
      {Sheet::Line, 0x10, false, {"read", "line", "counts"}},
      {Sheet::Links, 0x11, false, {"read", "links", "link summary"}},
      {Sheet::Structure, 0x10, false, {"read", "structure"}},
      {Sheet::Scratch, 0x11, false, {"read"}},
      // The Line page alone, and only when it is in front.
      {Sheet::Line, 0x80, true, {"line"}},
      {Sheet::Messages, 0x80, true, {}},
  };
  auto document = withResult({{2, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.page)) + " " + std::to_string(c.what));
    form.tabImages.clear();
    int result = -99;
    EXPECT_EQ(refresh(*document, c.page, c.what, c.structurePanel, &result), c.calls);
    EXPECT_EQ(result, 0);
    // Tabs follow every refresh but a Line-only one.
    EXPECT_EQ(form.tabImages.empty(), (c.what & 0x80) != 0);
  }
}

TEST_F(ResultViewsTest, AFailingFillerStopsTheChainButNotTheTabs) {
  auto document = withResult({{2, 1}, {2, 1}, {2, 1}});
  fillers.answers["structure"] = -1;
  int result = 0;
  EXPECT_EQ(refresh(*document, Sheet::Messages, 0x10, true, &result), (Log{"read", "structure", "jump 26"}));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(form.captions[Sheet::Warnings], "Warnings (3)");
  EXPECT_EQ(form.tabImages[Sheet::Warnings], 1);
  EXPECT_EQ(form.tabImages[Sheet::Messages], 1);
  EXPECT_EQ(form.tabImages.count(Sheet::Links), 1u);

  fillers.answers = {{"line", 5}};
  EXPECT_EQ(refresh(*document, Sheet::Line, 0x80, false, &result), (Log{"line"}));
  EXPECT_EQ(result, 5);
}

TEST_F(ResultViewsTest, CaptionsAndImagesFollowTheCounts) {
  struct Case {
    const char* what;
    std::vector<Msg> messages;
    bool result;
    std::map<Sheet, std::string> captions;
    std::map<Sheet, int> images;
  } cases[] = {
      {"never validated", {}, false, {{Sheet::Errors, "Errors"}, {Sheet::Warnings, "Warnings"}},
       {{Sheet::Messages, 4}, {Sheet::Errors, 4}, {Sheet::Warnings, 4}, {Sheet::Line, -1}, {Sheet::Grouped, 4},
        {Sheet::Styles, 4}, {Sheet::Accessibility, 4}, {Sheet::Links, 4}}},
      {"three warnings", {{2, 1}, {2, 2}, {2, 3}}, true, {{Sheet::Errors, "Errors (0)"}, {Sheet::Warnings, "Warnings (3)"}},
       {{Sheet::Messages, 1}, {Sheet::Errors, 4}, {Sheet::Warnings, 1}, {Sheet::Line, -1}, {Sheet::Grouped, 4},
        {Sheet::Styles, 4}, {Sheet::Accessibility, 4}, {Sheet::Links, 4}}},
      {"comments only", {{3, 1}}, true, {{Sheet::Errors, "Errors (0)"}, {Sheet::Warnings, "Warnings (0)"}},
       {{Sheet::Messages, 3}, {Sheet::Errors, 4}, {Sheet::Warnings, 4}, {Sheet::Line, -1}, {Sheet::Grouped, 4},
        {Sheet::Styles, 4}, {Sheet::Accessibility, 4}, {Sheet::Links, 4}}},
      // A style error is not listed on Main, yet it is counted in the Errors caption.
      {"pages by category",
       {{1, 1, 0, 0, 1, u"s"}, {4, 1, 0, 0, 2, u"a"}, {2, 1, 0, 0, 0, u"g", u"Forms"}}, true,
       {{Sheet::Errors, "Errors (1)"}, {Sheet::Warnings, "Warnings (1)"}},
       {{Sheet::Messages, 4}, {Sheet::Errors, 0}, {Sheet::Warnings, 1}, {Sheet::Line, -1}, {Sheet::Grouped, 1},
        {Sheet::Styles, 0}, {Sheet::Accessibility, 2}, {Sheet::Links, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.reset();
    fake = std::make_unique<FakeEngine>();
    fake->answer("QELFreeHandle", FakeEngine::kAny, 0);
    auto document = withResult(c.messages);
    if (!c.result) document->resultHandle = -1;
    form.captions.clear();
    form.tabImages.clear();
    int result = 0;
    refresh(*document, Sheet::Scratch, 0, false, &result);
    EXPECT_EQ(form.captions, c.captions);
    EXPECT_EQ(form.tabImages, c.images);
  }
}

TEST_F(ResultViewsTest, NothingWhileTheProgramCloses) {
  auto document = withResult({{1, 1}});
  app->engineState->shuttingDown = 1;
  int result = 0;
  EXPECT_EQ(refresh(*document, Sheet::Messages, 0x12, true, &result), Log{});
  EXPECT_EQ(result, 3);
  EXPECT_TRUE(form.tabImages.empty());
  app->engineState->shuttingDown = 0;
}

}  // namespace
