// A processed target's results and report section: the collection with its result line and page
// texts, the heading, the message table with its By Message entries, the source excerpts, and
// hostile texts read back by a strict HTML parser. Jobs run without threads over the recording
// fake engine.
#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"
#include "script/programstore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/batchtestsupport.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class TargetResults : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    appBatchJobOptions()->setVerbosity(3);
  }
  void TearDown() override { EXPECT_TRUE(boxes.boxes.empty()); }
  static std::vector<std::string> lines(BatchJob& job) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  static BatchTarget* target(BatchJob& job, const char16_t* text) {
    auto* t = new BatchTarget(&job);
    t->text.setString(text);
    t->flags = BatchTarget::kFile | BatchTarget::kProcess;
    t->anchorName.setString(u"p7");
    t->resultHandle = 9;
    t->jobHandle = 7;
    job.temporaryTargets->add(t);
    return t;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  TempDir dir;
};

TEST_F(TargetResults, TheCollectionStoresCountsPageTextsAndDecidesTheSection) {
  struct Case {
    const char* name;
    int32_t tool;
    uint32_t options, options2, startFlags, flags;
    int32_t errors, warnings;
    const char16_t* title;        // null: no title array
    const char16_t* description;  // null: no description array
    std::vector<std::string> logged;
    bool section, resultKept, optionsKept;
    int records;
    bool titleNull;
  } cases[] = {
      {"0/0 errors-only", 1, 0x8, 0x180, 0, 0, 0, 0, u"  My   Page ", nullptr,
       {"1 0 errors, 0 warnings. Not generating validation report because there are no errors or warnings."},
       false, false, false, 1, false},
      {"0/1", 1, 0x8, 0x180, 0, 0, 0, 1, nullptr, u"About", {"1 0 errors, 1 warning. Generating validation report..."},
       true, false, false, 1, true},
      {"option off", 1, 0, 0x180, 0, 0, 0, 0, u" ", nullptr, {"1 0 errors, 0 warnings. Generating validation report..."},
       true, false, false, 1, false},
      {"-1 counts", 1, 0x8, 0, 0, 0, -1, -1, u"x", nullptr,
       {"1 -1 errors, -1 warnings. Not generating validation report because there are no errors or warnings."},
       false, false, false, 0, false},
      {"Link check", 7, 0x8, 0x180, 0, 0, 0, 0, u"x", nullptr, {}, true, false, false, 0, false},
      {"Spell check, editor documents, redirected", 8, 0x8, 0, 0x1, BatchTarget::kRedirected, 0, 0, nullptr,
       nullptr, {}, true, true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.clearCalls();
    engine.answerOnly("QELGetIntegerEZ", qel::kResErrors, c.errors);
    engine.answerOnly("QELGetIntegerEZ", qel::kResWarnings, c.warnings);
    engine.answerOnly("QELGetIntegerEZ", qel::kResMisspelledWords, 0);
    engine.answerOnly("QELGetIntegerEZ", qel::kResRepeatedWords, 0);
    engine.forgetAnswers("QELGetInteger4EZW", 23000);
    engine.forgetAnswers("QELGetString4W", 20000);
    // Array ids in the order they are asked for: the title's, then the description's.
    engine.answer("QELGetInteger4EZW", 23000, c.title ? 3 : -1);
    engine.answer("QELGetInteger4EZW", 23000, c.description ? 4 : -1);
    if (c.title) engine.answerText("QELGetString4W", 20000, c.title);
    if (c.description) engine.answerText("QELGetString4W", 20000, c.description);
    BatchJob job(nullptr);
    job.tool = c.tool;
    job.optionFlags = c.options;
    job.optionFlags2 = c.options2;
    job.startFlags = c.startFlags;
    job.titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>();
    BatchTarget* t = target(job, u"/site/page.html");
    t->flags |= c.flags;
    const std::filesystem::path response = dir / "response.bin";
    writeFileBytes(response, "x");
    t->requestOptions = std::make_unique<WebRequest>();
    t->requestOptions->downloadFile.setString(QString::fromStdString(response.string()).toStdU16String().c_str());
    processValResults(t);
    EXPECT_EQ(t->errors, c.errors);
    EXPECT_EQ(t->warnings, c.warnings);
    EXPECT_EQ(lines(job), c.logged);
    EXPECT_EQ(t->reportFragment != nullptr, c.section);
    EXPECT_EQ(t->resultHandle, c.resultKept ? 9 : -1);
    EXPECT_EQ(t->jobHandle, -1);
    EXPECT_EQ(t->requestOptions != nullptr, c.optionsKept);
    EXPECT_EQ(std::filesystem::exists(response), c.optionsKept);
    ASSERT_EQ(job.titleDescriptionRecords->inarray, static_cast<uint32_t>(c.records));
    if (c.records) {
      const PageTextRecord* record = job.titleDescriptionRecords->items[0];
      EXPECT_EQ(record->target, t);
      EXPECT_EQ(record->title == nullptr, c.titleNull);
      if (record->title) EXPECT_EQ(narrow(record->title->view()), std::u16string_view(c.title) == u"  My   Page " ? "My Page" : "");
    }
    if (!(c.options2 & 0x180)) EXPECT_TRUE(engine.callsOf("QELGetInteger4EZW").empty());
    EXPECT_EQ(job.eventFunctionIndex[kEventTargetProcessed].load(), -1);  // looked up once, none
  }
}

// A job that notes, when the user function logs "event", the error count of the target it runs for.
class ObservingJob : public BatchJob {
 public:
  using BatchJob::BatchJob;
  using BatchJob::addJobMessage;
  std::vector<int32_t> errorsSeen;
  void addJobMessage(int level, const char16_t* text, unsigned flags) override {
    if (text && std::u16string_view(text) == u"event" && scriptCurrentTarget)
      errorsSeen.push_back(scriptCurrentTarget->errors);
    BatchJob::addJobMessage(level, text, flags);
  }
};

TEST_F(TargetResults, TheEventSeesTheCountsOfBeforeTheRun) {
  engine.answerOnly("QELGetIntegerEZ", qel::kResErrors, 5);
  engine.answerOnly("QELGetIntegerEZ", qel::kResWarnings, 0);
  ObservingJob job(nullptr);
  {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function onTargetProcessed() { ProgressMessage(\"event\"); }"),
                      QZProgramStore::buildFunctionTable);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
  }
  BatchTarget* t = target(job, u"/site/page.html");
  t->errors = 3;  // from an earlier run
  processValResults(t);
  EXPECT_EQ(job.errorsSeen, std::vector<int32_t>{3});
  EXPECT_EQ(t->errors, 5);
  EXPECT_GE(job.eventFunctionIndex[kEventTargetProcessed].load(), 0);
}

TEST_F(TargetResults, MessageEntriesMatchByIdentifierOrByKindAndText) {
  struct Step {
    const char* name;
    int32_t id, kind;
    const char16_t* text;
    int entry;  // the index the call returns; the list's count when a new one is made
  } steps[] = {
      {"first", 7, 1, u"Bad tag", 0},
      {"same id, other text and kind", 7, 2, u"Other", 0},
      {"no id, same kind and text", -1, 1, u"Bad tag", 0},
      {"no id, same text, other kind", -1, 2, u"Bad tag", 1},
      {"no id, text in other case", -1, 1, u"BAD TAG", 2},
      {"other id, same kind and text", 9, 1, u"BAD TAG", 2},
      {"no id, no text", -1, 1, nullptr, 3},
      {"no id, empty text", -1, 1, u"", 3},
      {"equal negative ids are no match", -5, 2, u"x", 4},
      {"", -5, 2, u"y", 5},
  };
  BatchJob job(nullptr);
  ByMessageEntryList list;
  list.owner = &job;
  EXPECT_EQ(BatchJob::getMessageEntry(nullptr, 1, 1, u"x"), nullptr);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ByMessageEntry* entry = BatchJob::getMessageEntry(&list, s.id, s.kind, s.text);
    ASSERT_LT(static_cast<uint32_t>(s.entry), list.entries.inarray);
    EXPECT_EQ(entry, list.entries.items[s.entry]);
    EXPECT_EQ(entry->owner, &job);
  }
  ASSERT_EQ(list.entries.inarray, 6u);
  // Entries keep the creating message's kind, identifier and text.
  EXPECT_EQ(list.entries.items[0]->kind, 1);
  EXPECT_EQ(narrow(list.entries.items[0]->text.view()), "Bad tag");
  EXPECT_EQ(list.entries.items[3]->messageId, -1);
  EXPECT_EQ(narrow(list.entries.items[3]->text.view()), "");
  // The list grows past its slots.
  for (int i = 0; i < 25; ++i) BatchJob::getMessageEntry(&list, 100 + i, 1, nullptr);
  EXPECT_EQ(list.entries.inarray, 31u);
}

TEST_F(TargetResults, AFailedCollectionMarksLogsAndPassesTheExceptionOn) {
  BatchJob job(nullptr);
  BatchTarget* t = target(job, u"/site/page.html");
  t->resultHandle = -1;
  t->requestOptions = std::make_unique<WebRequest>();
  try {
    processValResults(t);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "bad valresults or jobhandle");
  }
  EXPECT_TRUE(t->flags2 & BatchTarget::kNotProcessed);
  EXPECT_EQ(t->reportFragment, nullptr);
  EXPECT_NE(t->requestOptions, nullptr);
  EXPECT_EQ(t->jobHandle, 7);
  const std::vector<std::string> logged = lines(job);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("131 2011032402 in processValResults() (jobconfig: ptr:", 0), 0u);
  EXPECT_NE(logged[0].find("): Exception: bad valresults or jobhandle"), std::string::npos);
  EXPECT_EQ(job.eventFunctionIndex[kEventTargetProcessed].load(), -2);  // no event
}

TEST_F(TargetResults, TheHeadingLinksOnlyWhatAReportMayLinkTo) {
  struct Case {
    const char16_t* text;
    const char* heading;
  } cases[] = {
      {u"https://a.example/?a=1&b=\"2\"",
       "  <h3 class=\"target\"><a class=\"target\" id=\"p7\" href=\"https://a.example/?a=1&amp;b=&quot;2&quot;\">"
       "https://a.example/?a=1&amp;b=\"2\"</a></h3>"},
      {u"/Docs/my page#1.html",
       "  <h3 class=\"target\"><a class=\"target\" id=\"p7\" href=\"file:///Docs/my%20page%231.html\">/Docs/my "
       "page#1.html</a></h3>"},
      {u"javascript:alert(1)", "  <h3 class=\"target\"><a class=\"target\" id=\"p7\">javascript:alert(1)</a></h3>"},
  };
  for (const Case& c : cases) {
    BatchJob job(nullptr);
    BatchTarget* t = target(job, c.text);
    t->reportFragment = std::make_unique<FileStoreW>();
    t->reportFragment->addText(u"made by the compiler", 0);
    report_Prepare(t);
    EXPECT_EQ(fragmentText(*t), std::string(c.heading) + "\n");
    EXPECT_TRUE(t->flags2 & BatchTarget::kHeadingWritten);
    EXPECT_EQ(t->reportPage, 0);
    // A second call changes nothing, even after the release.
    t->releaseWorkData();
    t->releaseWorkData();
    report_Prepare(t);
    EXPECT_EQ(t->reportFragment, nullptr);
  }
  // An untitled editor document, and the 11th section of a report of ten per page.
  BatchJob job(nullptr);
  job.optionFlags = 0x10;
  appBatchJobOptions()->reportsPerPage = 10;
  for (int i = 0; i < 10; ++i) report_Prepare(target(job, u"/a.html"));
  BatchTarget* untitled = target(job, u"");
  untitled->flags = 0;
  untitled->document = std::make_shared<DocumentJobSnapshot>();
  report_Prepare(untitled);
  EXPECT_EQ(untitled->reportPage, 2);
  EXPECT_EQ(fragmentText(*untitled), "  <h3 class=\"target\"><a class=\"target\" id=\"p7\">[Untitled]</a></h3>\n");
}

TEST_F(TargetResults, ExcerptsCutAroundTheMarkedText) {
  const std::u16string line150(150, u'a'), line151(151, u'a');
  const std::u16string front150 = std::u16string(150, u'b') + u"X" + std::u16string(10, u'c');
  const std::u16string front151 = std::u16string(151, u'b') + u"X";
  const std::u16string back150 = u"X" + std::u16string(150, u'c');
  const std::u16string back149 = u"X" + std::u16string(149, u'c');
  auto p = [](const std::string& inner) { return "<p class=\"docsource htmlsource\">" + inner + "<br>&nbsp;</p>"; };
  auto hl = [](const std::string& marked) {
    return "<span class=\"docsourcehighlight htmlsourcehighlight\">" + marked + "</span>";
  };
  struct Case {
    const char* name;
    std::u16string line;
    int32_t c, m;
    std::string expected;
  } cases[] = {
      {"150 without highlight", line150, 0, 1, p(std::string(150, 'a'))},
      {"151 without highlight", line151, 0, 1, p("..." + std::string(150, 'a'))},
      {"150 before", front150, 151, 1, p(std::string(150, 'b') + hl("X") + std::string(10, 'c'))},
      {"151 before", front151, 152, 1, p("..." + std::string(150, 'b') + hl("X"))},
      {"150 after", back150, 1, 1, p(hl("X") + std::string(150, 'c') + "...")},
      {"149 after", back149, 1, 1, p(hl("X") + std::string(149, 'c'))},
      {"past the end", u"abc", 4, 1, p("abc")},
      {"length -5", u"abc", 2, -5, p("a" + hl("b") + "c")},
      {"length 0", u"abc", 2, 0, p("a" + hl("") + "bc")},
      {"length past the end", u"abc", 2, 9, p("a" + hl("bc"))},
      {"an empty line", u"", 1, 1, p("")},
      {"a tab, a control, a cut pair, markup", u"\t\u0001<&\U0001F600", 5, 1,
       p("\t?&lt;&amp;" + hl("?") + "?")},
  };
  for (const Case& c : cases) {
    StrStoreW row(0, size_t(0));
    appendSourceExcerpt(row, c.line.c_str(), c.c, c.m, 150);
    EXPECT_EQ(narrow(row.view()), c.expected) << c.name;
  }
  StrStoreW tail(u"old");
  getSourceLineTail(tail, u"ab<cd", 1, 1, 2);
  EXPECT_EQ(narrow(tail.view()), "b&lt;...");
}

TEST_F(TargetResults, DescriptionsEscapeLinkAndNameTheIdentifier) {
  struct Case {
    const char16_t* text;
    int32_t id;
    unsigned flags;
    const char* expected;
  } cases[] = {
      {u"a<b & \"c\" see https://a.example/x?y=1&z", 0, 2,
       "a&lt;b &amp; \"c\" see <a href=\"https://a.example/x?y=1&amp;z\" title=\"Opens in new window\" "
       "target=\"_blank\">https://a.example/x?y=1&amp;z</a> [MSGID:0]"},
      {nullptr, -1, 2, " [MSGID:NONE]"},
      {u"plain\u0001", 12, 0, "plain?"},
  };
  for (const Case& c : cases) {
    StrStoreW out(u"stale");
    appendMsgId(out, c.text, c.id, c.flags);
    EXPECT_EQ(narrow(out.view()), c.expected);
  }
}

// Answers the reads of a result of these messages (in message order).
struct Message {
  int32_t type, flagWord, line, character, length;
  const char16_t* text;
  const char16_t* category;
  int32_t repeats, id;
  const char16_t* label;
  const char16_t* source;  // the source line, when it is read
};
void answerMessages(FakeEngine& engine, const std::vector<Message>& messages, const char16_t* note) {
  engine.answerOnly("QELGetIntegerEZ", 6003, static_cast<int32_t>(messages.size()));
  if (note) engine.answerText("QELGetStringW", 9005, note);
  for (const Message& m : messages) {
    engine.answer("QELGetInteger2EZ", 15000, m.type);
    engine.answer("QELGetInteger2EZ", 15013, m.flagWord);
    engine.answer("QELGetInteger2EZ", 15001, m.line);
    engine.answer("QELGetInteger2EZ", 15002, m.character);
    engine.answer("QELGetInteger2EZ", 15003, m.length);
    engine.answerText("QELGetString2W", 12001, m.text);
    engine.answerText("QELGetString2W", 12004, m.category);
    engine.answer("QELGetInteger2EZ", 15018, m.repeats);
    engine.answer("QELGetInteger2EZ", 15015, m.id);
    if (m.type == 1 || m.type == 2) engine.answerText("QELGetString2W", 12008, m.text);
    if (m.label) engine.answerText("QELGetString6W", 27003, m.label);
    else engine.answerNullText("QELGetString6W", 27003);
    if (m.source) engine.answerText("QELGetString2W", 10000, m.source);
  }
  engine.answerText("QELGetString6W", 27000, u"Error");
}

TEST_F(TargetResults, TheMessageTableOfSixMessages) {
  const std::vector<Message> messages = {
      {1, 0x1, 12, 5, 2, u"Bad <tag>", u"a<b \"q\"", 0, 0, u"Style", u"1234<tag>56"},
      // The same line again: it is read of the engine once, for the first row on it.
      {2, 0x40, 12, 0, 0, u"Note me", u"", 1, -1, u"Access", nullptr},
      {3, 0x40, 3, 1, 1, u"A comment", u"", 0, 5, nullptr, nullptr},
      {4, 0x0, 0, 5, 1, u"A message", u"", 0, 6, nullptr, nullptr},
      {5, 0x0, 2, 2, 1, u"Odd", u"", 0, 7, nullptr, nullptr},
      {1, 0x0, 1, 1, 1, u"Bad <tag>", u"", 0, 0, nullptr, u"x"},
  };
  answerMessages(engine, messages, u"The note.");
  BatchJob job(nullptr);
  job.optionFlags = 0x7;
  job.optionFlags2 = 0x20000;
  job.messageEntries = std::make_unique<ByMessageEntryList>();
  BatchTarget* t = target(job, u"/a.html");
  t->errors = 2;
  writeMessageTable(job, *t);
  const std::string E = "<span class=\"msgtype errormsgtype\">";
  EXPECT_EQ(fragmentText(*t),
            "  <table class=\"validatormsgs\">\n   <thead>\n    <tr><th scope=\"col\" class=\"locationcell\">Line:Char</th>"
            "<th scope=\"col\" class=\"msgtypecell\">Type</th><th scope=\"col\" class=\"msgdesccell\">Message "
            "Description</th></tr>\n   </thead>\n   <tbody>\n"
            "    <tr class=\"error\"><td class=\"locationcell\">12:5</td><td class=\"msgtypecell\">" + E +
            "Style&nbsp;Error</span> (a&lt;b \"q\")</td><td class=\"msgdesccell\"><span class=\"msgdescription\">Bad "
            "&lt;tag&gt; [MSGID:0]</span><p class=\"docsource htmlsource\">1234<span class=\"docsourcehighlight "
            "htmlsourcehighlight\">&lt;t</span>ag&gt;56<br>&nbsp;</p></td></tr>\n"
            "    <tr class=\"warning\"><td class=\"locationcell\">12</td><td class=\"msgtypecell\"><span class=\"msgtype "
            "warningmsgtype\">Access&nbsp;Error&nbsp;(x2)</span></td><td class=\"msgdesccell\"><span "
            "class=\"msgdescription\">Note me [MSGID:NONE]</span>\nThe note.<p class=\"docsource htmlsource\">1234&lt;tag&gt;56"
            "<br>&nbsp;</p></td></tr>\n"
            "    <tr class=\"comment\"><td class=\"locationcell\">3:1</td><td class=\"msgtypecell\"><span class=\"msgtype "
            "commentmsgtype\">Error</span></td><td class=\"msgdesccell\"><span class=\"msgdescription\">A comment "
            "[MSGID:5]</span>\nThe note.</td></tr>\n"
            "    <tr class=\"message\"><td class=\"locationcell\">&nbsp;</td><td class=\"msgtypecell\"><span "
            "class=\"msgtype messagemsgtype\">Error</span></td><td class=\"msgdesccell\"><span "
            "class=\"msgdescription\">A message [MSGID:6]</span></td></tr>\n"
            "    <tr><td class=\"locationcell\">2:2</td><td class=\"msgtypecell\"><span class=\"msgtype\">Error</span></td>"
            "<td class=\"msgdesccell\"><span class=\"msgdescription\">Odd [MSGID:7]</span></td></tr>\n"
            "    <tr class=\"error\"><td class=\"locationcell\">1:1</td><td class=\"msgtypecell\">" + E +
            "Error</span></td><td class=\"msgdesccell\"><span class=\"msgdescription\">Bad &lt;tag&gt; "
            "[MSGID:0]</span><p class=\"docsource htmlsource\"><span class=\"docsourcehighlight "
            "htmlsourcehighlight\">x</span><br>&nbsp;</p></td></tr>\n"
            "   </tbody>\n  </table>\n");
  // The error twice (one entry, the target once) and the warning.
  ASSERT_EQ(job.messageEntries->entries.inarray, 2u);
  EXPECT_EQ(job.messageEntries->entries.items[0]->targets.inarray, 1u);
  EXPECT_EQ(job.messageEntries->entries.items[1]->kind, 2);

  // No messages: nothing at all.
  engine.answerOnly("QELGetIntegerEZ", 6003, 0);
  BatchTarget* none = target(job, u"/b.html");
  writeMessageTable(job, *none);
  EXPECT_EQ(none->reportFragment, nullptr);
}

// Many messages on one long line, with a Stop requested: the rows end at the next check, the table
// says how many were listed and is closed, and the line was read once.
TEST_F(TargetResults, AStopEndsTheRowsOfAMessageTable) {
  const std::u16string line(200000, u'a');
  std::vector<Message> messages;
  for (int i = 0; i < 1000; ++i)
    messages.push_back({1, 0x0, 1, 1 + i * 100, 3, u"Misspelled", u"", 0, 0, nullptr, i == 0 ? line.c_str() : nullptr});
  answerMessages(engine, messages, nullptr);
  BatchJob job(nullptr);
  std::atomic<uint32_t> control{job_control::kAbort};
  job.controlWord = &control;
  job.optionFlags = 0x7;
  BatchTarget* t = target(job, u"/long.html");
  t->errors = 1000;
  writeMessageTable(job, *t);
  const std::string table = fragmentText(*t);
  size_t rows = 0;
  for (size_t at = table.find("<tr class=\"error\">"); at != std::string::npos; at = table.find("<tr class=\"error\">", at + 1))
    ++rows;
  EXPECT_EQ(rows, 64u);
  EXPECT_NE(table.find("<td colspan=\"3\">The run was stopped: 64 of 1000 messages listed.</td></tr>\n   </tbody>\n  </table>\n"),
            std::string::npos);
  // Each row's excerpt is cut from the line: 150 characters either side at most.
  EXPECT_LT(table.size(), 64u * 1200u);
  size_t lineReads = 0;
  for (const std::string& call : engine.callsOf("QELGetString2W")) lineReads += call.find(", 10000, 0)") != std::string::npos;
  EXPECT_EQ(lineReads, 1u);
}

TEST_F(TargetResults, AnEntryListsAHundredTargetsAndCountsTheRest) {
  BatchJob job(nullptr);
  job.messageEntries = std::make_unique<ByMessageEntryList>();
  for (int i = 0; i < 101; ++i) {
    answerMessages(engine, {{1, 0, 0, 0, 0, u"Same", u"", 0, 42, nullptr, nullptr}}, nullptr);
    BatchTarget* t = target(job, u"/a.html");
    t->errors = 1;
    writeMessageTable(job, *t);
  }
  ASSERT_EQ(job.messageEntries->entries.inarray, 1u);
  EXPECT_EQ(job.messageEntries->entries.items[0]->targets.inarray, 100u);
  EXPECT_EQ(job.messageEntries->entries.items[0]->overflowCount, 1u);
}

// Parses HTML strictly with html5lib (Debian's, under the system Python) and prints each element
// and its attributes, one per line.
std::string parsedElements(const std::filesystem::path& dir, const std::string& html) {
  writeFileBytes(dir / "fragment.html", "<!DOCTYPE html><html><head><title>t</title></head><body>" + html + "</body></html>");
  writeFileBytes(dir / "parse.py",
                 "import sys, html5lib\n"
                 "doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], 'rb'))\n"
                 "for e in doc.iter():\n"
                 "    print(e.tag, ' '.join(sorted(e.attrib.keys())))\n");
  const std::string command = "/usr/bin/python3 " + (dir / "parse.py").string() + " " + (dir / "fragment.html").string() + " 2>&1";
  return runCommand(command).out;
}

TEST_F(TargetResults, HostileTextsStayText) {
  const char16_t* hostile = u"<script>x</script>\"><img onerror=alert(1) src=x>&amp;";
  answerMessages(engine, {{1, 0x40, 1, 1, 3, hostile, hostile, 0, 1, hostile, hostile}}, hostile);
  BatchJob job(nullptr);
  job.optionFlags = 0x7;
  BatchTarget* t = target(job, u"https://a.example/\"><img src=x onerror=alert(1)>");
  t->errors = 1;
  report_Prepare(t);
  writeMessageTable(job, *t);
  std::string html = fragmentText(*t);
  EXPECT_EQ(parsedElements(dir.path(), html),
            "html \nhead \ntitle \nbody \nh3 class\na class href id\ntable class\nthead \ntr \nth class scope\n"
            "th class scope\nth class scope\ntbody \ntr class\ntd class\ntd class\nspan class\ntd class\nspan class\n"
            "p class\nspan class\nbr \n");
}

}  // namespace
}  // namespace orvane::test
