// The text tools against the recording engine: the job's calls for a document and for a file on
// disk, the engine's question before HTML Tidy, the status texts, the new document that takes the
// old one's place (with the old one as its undo copy), the caret kept by the case tools, and the
// conversion of a copy before a save.
#include <gtest/gtest.h>

#include <QTabBar>

#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/texttools.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

using Calls = std::vector<std::string>;

class ToolWindow : public FakeDocumentWindow {
 public:
  Document* currentDocument() override { return current; }
  Document* current = nullptr;
};

class TextToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app->engineState->editorJobHandle = 9;
    renewEngine();
  }
  // A fresh recording engine with the job's keys accepted (answers are queued, so each case starts
  // from a new one).
  void renewEngine() {
    engine_.reset();
    engine_ = std::make_unique<FakeEngine>();
    fake().answer("QELFreeHandle", FakeEngine::kAny, 0);
    fake().answer("QELGetNewHandle", 2, 4);
    fake().answer("QELSetInteger", FakeEngine::kAny, 0);
    fake().answer("QELSetStringW", FakeEngine::kAny, 0);
    fake().answer("QELSetFlag", FakeEngine::kAny, 0);
    fake().answerText("QELGetString6W", qel::kTextToolName, u"Lowercase");
  }
  void TearDown() override {
    if (document) {
      form.view.setEditDocument(nullptr);
      auto* list = app->engineState->openDocuments;
      for (uint32_t i = 0; i < list->inarray; ++i) list->items[i] = nullptr;
      list->inarray = 0;
      delete form.current;
    }
  }

  // An untitled document of these lines, current and listed as open, shown in the active view.
  Document* open(const std::u16string& text) {
    document = new Document(nullptr);
    document->editDocument->setText(text);
    document->editDocument->setModified(false);
    document->documentType = 1;
    app->engineState->openDocuments->add(document);
    form.current = document;
    form.view.setEditDocument(document->editDocument);
    return document;
  }
  FakeEngine& fake() { return *engine_; }
  // The run's output: the result flags, the error flag and the lines.
  void scriptResult(int notToApply, int unchanged, int error, const std::vector<const char16_t*>& lines,
                    int count = -2) {
    fake().answer("QELRunJob", 4, 6);
    fake().answer("QELGetFlag", qel::kFlagsToolOutput, notToApply);
    fake().answer("QELGetFlag", qel::kFlagsToolOutput, unchanged);
    fake().answer("QELGetFlag", qel::kFlagsToolStatus, error);
    fake().answer("QELGetIntegerEZ", 6002, count == -2 ? int(lines.size()) : count);
    fake().answer("QELGetIntegerEZ", 6023, -1);
    for (const char16_t* line : lines) {
      if (line)
        fake().answerText("QELGetString2W", 12000, line);
      else
        fake().answerNullText("QELGetString2W", 12000);
    }
  }

  std::unique_ptr<EditorApplication> app = makeSettingsApplication();
  ToolWindow form;
  RecordingPresenter boxes;
  std::unique_ptr<FakeEngine> engine_;
  Document* document = nullptr;
};

TEST_F(TextToolsTest, NoDocumentLeavesTheProcessingText) {
  EXPECT_EQ(runTextTool(0, 1, 1), -5);
  EXPECT_EQ(form.log, Calls{"status 4 Processing..."});
  EXPECT_EQ(fake().calls(), Calls{"QELGetString6W(27002, 1)"});
}

TEST_F(TextToolsTest, TidyAsksFirstOnlyForDocumentsThatDoNotTakeTextTools) {
  struct Case {
    int type;
    int flags;
    int answer;
    bool asked;
    int code;
  };
  const Case cases[] = {
      {11, 1, 0, true, 1},   // a style sheet, declined
      {11, 1, 1, true, 0},   // a style sheet, accepted
      {1, 1, 0, false, 0},   // HTML
      {33, 1, 0, false, 0},  // PHP
      {7, 1, 0, false, 0},   // not recognised
      {11, 5, 0, false, 0},  // file mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " flags " + std::to_string(c.flags));
    TearDown();
    renewEngine();
    form.log.clear();
    open(u"a { color: red }")->documentType = c.type;
    fake().clearCalls();
    fake().answer("QELDisplayMessage", qel::kMessageTidyQuestion, c.answer);
    scriptResult(0, 1, 0, {});
    EXPECT_EQ(runTextTool(0, 13, c.flags), c.code);
    EXPECT_EQ(fake().callsOf("QELDisplayMessage").size(), c.asked ? 1u : 0u);
    if (c.code == 1) {
      EXPECT_EQ(form.log, (Calls{"status 4 Processing...", "status 2 Processing not done."}));
      EXPECT_TRUE(fake().callsOf("QELGetNewHandle").empty());
    }
  }
}

TEST_F(TextToolsTest, DocumentModeSendsTheToolTheOptionsTheLinesAndTheAddress) {
  open(u"<P>one</P>\n<P>two</P>");
  fake().clearCalls();
  scriptResult(0, 1, 0, {});
  EXPECT_EQ(runTextTool(0, 1, 1), 0);
  const Calls calls = fake().calls();
  std::string all;
  for (const std::string& call : calls) all += call + "\n";
  SCOPED_TRACE(all);
  const Calls expected = {
      "QELGetString6W(27002, 1)",
      "QELGetNewHandle(2)",
      "QELSetInteger(4, 5001, 1)",
  };
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), expected);
  // The lines, then the untitled document's address as a null text, then the run.
  const auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
  EXPECT_LT(at("QELSetInteger(4, 5003, 0)"), at("QELSetStringW(4, 8002, \"<P>one</P>\")"));
  EXPECT_LT(at("QELSetStringW(4, 8002, \"<P>one</P>\")"), at("QELSetStringW(4, 8002, \"<P>two</P>\")"));
  EXPECT_LT(at("QELSetStringW(4, 8002, \"<P>two</P>\")"), at("QELSetStringW(4, 8004, null)"));
  EXPECT_LT(at("QELSetStringW(4, 8004, null)"), at("QELRunJob(0, 9, 4, 0)"));
  EXPECT_EQ(fake().callsOf("QELSetStringW(4, 8000").size(), 0u);
  EXPECT_EQ(fake().callsOf("QELFreeHandle").size(), 2u);
  EXPECT_EQ(form.log, (Calls{"status 4 Processing...", "status 4 Lowercase did not change anything."}));
  EXPECT_EQ(form.current, document);  // unchanged: no new document

  // With web request options their address goes out.
  TearDown();
  open(u"x")->webOptions = std::make_unique<WebRequest>();
  document->webOptions->url.setString(u"http://example.test/a.html");
  fake().clearCalls();
  runTextTool(0, 1, 1);
  EXPECT_EQ(fake().callsOf("QELSetStringW(4, 8004").size(), 1u);
  EXPECT_EQ(fake().callsOf("QELSetStringW(4, 8004, \"http://example.test/a.html\")").size(), 1u);
}

TEST_F(TextToolsTest, OutcomesAndTheirStatusTexts) {
  struct Case {
    const char* name;
    int tool;
    int notToApply, unchanged, error;
    int run;        // the run's answer
    int quoted;     // key 15016
    int code;
    std::string status;
    bool replaced;
  };
  const Case cases[] = {
      {"unchanged", 1, 0, 1, 0, 6, 0, 0, "status 4 Lowercase did not change anything.", false},
      {"not applied", 1, 1, 0, 0, 6, 0, 0, "status 4 Lowercase processing completed successfully.", false},
      {"one quoted", 11, 0, 0, 0, 6, 1, 0, "status 4 1 attribute value quoted or changed.", true},
      {"none quoted", 11, 0, 0, 0, 6, 0, 0, "status 4 0 attribute values quoted or changed.", true},
      {"error", 1, 1, 0, 1, 6, 0, -7, "status 2 Lowercase processing encountered an error.", false},
      {"run failed", 1, 0, 0, 0, -1, 0, -3, "status 2 Processing not done.", false},
      {"cancelled", 1, 0, 0, 0, -10, 0, -3, "status 2 Processing not done.", false},
      {"stopped", 1, 0, 0, 0, -20, 0, -3, "status 2 Processing not done.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    renewEngine();
    form.log.clear();
    Document* old = open(u"<P>x</P>");
    fake().clearCalls();
    fake().answer("QELRunJob", 4, c.run);
    scriptResult(c.notToApply, c.unchanged, c.error, {u"<p>x</p>"});
    fake().answer("QELGetInteger2EZ", qel::kToolChangedValues, c.quoted);
    EXPECT_EQ(runTextTool(0, c.tool, 1), c.code);
    EXPECT_EQ(form.log, (Calls{"status 4 Processing...", c.status}));
    EXPECT_EQ(form.current != old, false);  // the form's own pointer is the test's
    const bool replaced = app->engineState->openDocuments->at(0) != old;
    EXPECT_EQ(replaced, c.replaced);
    if (replaced) {
      // The test's form does not follow the tab: take the new document as current for clean-up.
      auto* now = static_cast<Document*>(app->engineState->openDocuments->at(0));
      form.current = now;
      document = now;
    }
    // The run's failure is reported except for -10 and -20; the job is always freed.
    EXPECT_EQ(boxes.boxes.size(), c.run == -1 ? 1u : 0u);
    boxes.boxes.clear();
    EXPECT_EQ(fake().callsOf("QELFreeHandle(4").size(), 1u);
  }
}

TEST_F(TextToolsTest, QuietRunsShowNothing) {
  open(u"x");
  scriptResult(0, 0, 0, {u"y"});
  EXPECT_EQ(runTextTool(0, 3, 3), 0);
  EXPECT_TRUE(form.log.empty());
  form.current = static_cast<Document*>(app->engineState->openDocuments->at(0));
  document = form.current;
}

TEST_F(TextToolsTest, TheNewDocumentReplacesTheOldOneWhichBecomesItsUndoCopy) {
  Document* old = open(u"<P>one</P>\n<P>two</P>\n<P>three</P>");
  form.view.setCursorOffset(16);  // line 1, column 5
  scriptResult(0, 0, 0, {u"<p>one</p>", nullptr, u"<p>two</p>", u"<p>three</p>"});
  ASSERT_EQ(runTextTool(0, 1, 1), 0);
  auto* now = static_cast<Document*>(app->engineState->openDocuments->at(0));
  ASSERT_NE(now, old);
  form.current = now;
  document = now;
  // A null output line is dropped.
  EXPECT_EQ(now->editDocument->lines(), (std::vector<std::u16string>{u"<p>one</p>", u"<p>two</p>", u"<p>three</p>"}));
  EXPECT_TRUE(now->editDocument->modified());
  EXPECT_EQ(now->undoCopy, old);
  // The name travels with the copy whose restoration undoes the change.
  EXPECT_EQ(old->majorChangeName.toU16String(), u"Lowercase");
  EXPECT_TRUE(now->majorChangeName.isEmpty());
  EXPECT_EQ(old->editDocument->text(), u"<P>one</P>\n<P>two</P>\n<P>three</P>");
  EXPECT_EQ(form.view.editDocument(), now->editDocument);
  EXPECT_EQ(form.view.cursorOffset(), 16);
  EXPECT_EQ(form.log.back(), "status 4 Lowercase processing completed successfully.");

  // Remove Tags does not keep the caret.
  form.view.setCursorOffset(16);
  scriptResult(0, 0, 0, {u"one", u"two", u"three"});
  ASSERT_EQ(runTextTool(0, 3, 1), 0);
  auto* stripped = static_cast<Document*>(app->engineState->openDocuments->at(0));
  form.current = stripped;
  document = stripped;
  EXPECT_EQ(stripped->undoCopy, now);
  EXPECT_EQ(now->undoCopy, old);
  EXPECT_NE(form.view.cursorOffset(), 16 - 3);
}

TEST_F(TextToolsTest, TheUndoChainKeepsThreeCopies) {
  open(u"x");
  for (int i = 0; i < 6; ++i) {
    scriptResult(0, 0, 0, {u"y"});
    ASSERT_EQ(runTextTool(0, 1, 1), 0);
    form.current = static_cast<Document*>(app->engineState->openDocuments->at(0));
    document = form.current;
  }
  int copies = 0;
  for (Document* copy = document->undoCopy; copy; copy = copy->undoCopy) ++copies;
  EXPECT_EQ(copies, 3);
}

TEST_F(TextToolsTest, AMissingLineCountLeavesTheTextAlone) {
  Document* old = open(u"keep me");
  scriptResult(0, 0, 0, {}, -1);
  EXPECT_EQ(runTextTool(0, 1, 1), -7);
  EXPECT_EQ(app->engineState->openDocuments->at(0), old);
  EXPECT_EQ(old->editDocument->text(), u"keep me");
  EXPECT_EQ(form.log.back(), "status 2 Lowercase processing encountered an error.");
}

TEST_F(TextToolsTest, FileModeSendsThePathAndRemembersAConvertedFileOnlyOnSuccess) {
  open(u"x");
  app->engineState->toolFileName.setString(u"/data/page.txt");
  fake().clearCalls();
  fake().answer("QELRunJob", 4, -1);
  EXPECT_EQ(runTextTool(0, 5, 5), -3);
  EXPECT_TRUE(app->toolSettings->LastToolFile.isEmpty());
  EXPECT_EQ(fake().callsOf("QELSetStringW(4, 8000, \"/data/page.txt\")").size(), 1u);
  EXPECT_EQ(fake().callsOf("QELSetFlag(4, 2000, ").size(), 4u);  // the options' Unicode flag and 0x10, 0x800, 2
  EXPECT_TRUE(fake().callsOf("QELSetStringW(4, 8002").empty());

  renewEngine();
  scriptResult(0, 0, 0, {u"y"});
  EXPECT_EQ(runTextTool(0, 5, 5), 0);
  EXPECT_EQ(app->toolSettings->LastToolFile.toU16String(), u"/data/page.txt");
  EXPECT_EQ(app->engineState->openDocuments->at(0), document);  // nothing applied in file mode

  // A refused key of the file's input stops the job.
  renewEngine();
  fake().answer("QELSetFlag", FakeEngine::kAny, -1);
  EXPECT_EQ(runTextTool(0, 5, 5), -6);
}

TEST_F(TextToolsTest, JobFailuresBeforeTheRun) {
  open(u"x");
  engine_.reset();
  engine_ = std::make_unique<FakeEngine>();
  fake().answer("QELGetNewHandle", 2, -1);
  EXPECT_EQ(runTextTool(0, 1, 1), -1);
  renewEngine();
  fake().answer("QELSetInteger", qel::kJobKind, -1);
  EXPECT_EQ(runTextTool(0, 1, 1), -2);
  EXPECT_EQ(fake().callsOf("QELFreeHandle(4").size(), 1u);
  EXPECT_TRUE(fake().callsOf("QELRunJob").empty());
}

TEST_F(TextToolsTest, ConvertingForSaveChangesOnlyTheCopy) {
  Document* original = open(u"a\nb");
  EditDocument copy;
  copy.setText(original->editDocument->text());
  fake().clearCalls();
  scriptResult(0, 0, 0, {u"A", u"B"});
  EXPECT_EQ(convertDocumentForSave(0, &copy, u"/out/page.html", 16), 0);
  EXPECT_EQ(copy.lines(), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(original->editDocument->text(), u"a\nb");
  const Calls calls = fake().calls();
  const Calls head = {"QELGetNewHandle(2)", "QELSetInteger(4, 5001, 16)", "QELSetInteger(4, 5003, 0)",
                      "QELSetStringW(4, 8002, \"a\")", "QELSetStringW(4, 8002, \"b\")",
                      "QELSetStringW(4, 8000, \"/out/page.html\")", "QELRunJob(0, 9, 4, 0)"};
  ASSERT_GE(calls.size(), head.size());
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + head.size()), head);

  // No line count: an error, not an empty file.
  renewEngine();
  scriptResult(0, 0, 0, {}, -1);
  EXPECT_EQ(convertDocumentForSave(0, &copy, nullptr, 16), -7);
  // The engine's error flag.
  renewEngine();
  scriptResult(0, 0, 1, {u"A"});
  EXPECT_EQ(convertDocumentForSave(0, &copy, nullptr, 16), -7);
  renewEngine();
  fake().answer("QELRunJob", 4, -20);
  EXPECT_EQ(convertDocumentForSave(0, &copy, nullptr, 16), -3);
}

}  // namespace
}  // namespace orvane::test
