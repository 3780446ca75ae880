// A result's messages read into records with their counts and groups, the document's numbered
// counts, the message bookmarks, going to a message, and the Message Window, against the recording
// fake engine and real edit views.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/document/scriptedmessages.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::FakeDocumentWindow;
using orvane::test::Msg;
using orvane::test::kResult;
using orvane::test::script;

std::vector<int> countsOf(const Document& document) {
  std::vector<int> out;
  const IntStoreW* counts = document.messageStore->counts.get();
  for (unsigned i = 0; counts && i < counts->count; ++i) out.push_back((*counts)[i]);
  return out;
}

std::vector<int> counts(std::map<int, int> set) {
  std::vector<int> out(23, 0);
  for (auto [entry, value] : set) out[size_t(entry)] = value;
  return out;
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
    settings()->Flags2V45 = 0;
    settings()->Flags5 = 0;
  }
  EditorSettings* settings() { return appSettings(); }

  // A document of the given lines with result kResult attached (without engine calls).
  std::unique_ptr<Document> withResult(const std::vector<std::u16string>& lines) {
    auto document = std::make_unique<Document>(nullptr);
    for (const auto& line : lines) document->editDocument->appendLine(line);
    document->resultHandle = kResult;
    document->resultsStale = false;
    document->messageStore->collected = false;
    return document;
  }

  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  FakeEngine fake;
  FakeDocumentWindow form;
  orvane::test::RecordingPresenter boxes;
};

TEST_F(MessagesTest, RecordsCountsAndGroups) {
  struct Group {
    std::u16string caption;
    int kinds;
  };
  struct Row {
    const char* what;
    std::vector<Msg> messages;
    uint32_t listOptions;
    std::vector<int> expectedCounts;
    std::vector<Group> groups;
    std::vector<int> icons, inMainTab;
  } rows[] = {
      {"one error", {{1, 12, 5}}, 0, counts({{0, 1}, {1, 1}, {17, 1}, {21, 1}}), {}, {0}, {1}},
      {"style warning", {{2, 3, 0, 0, 1}}, 0, counts({{0, 1}, {10, 1}, {19, 1}, {22, 1}}),
       {{u"<b>No Category</b>", 4}}, {1}, {0}},
      {"style warning listed", {{2, 3, 0, 0, 1}}, 0x40, counts({{0, 1}, {2, 1}, {10, 1}, {17, 1}, {19, 1}, {22, 1}}),
       {{u"<b>No Category</b>", 4}}, {1}, {1}},
      {"categories differing in case",
       {{1, 1, 0, 0, 0, u"a", u"Forms"}, {2, 1, 0, 0, 2, u"b", u"FORMS"}},
       0, counts({{0, 2}, {5, 1}, {14, 1}, {18, 1}, {20, 1}, {21, 1}, {22, 1}}), {{u"<b>Forms</b>", 3}}, {0, 1}, {0, 0}},
      {"grouped listed", {{1, 1, 0, 0, 0, u"a", u"Forms"}}, 0x10, counts({{0, 1}, {1, 1}, {5, 1}, {17, 1}, {18, 1}, {21, 1}}),
       {{u"<b>Forms</b>", 1}}, {0}, {1}},
      {"escaped caption", {{4, 0, 0, 0, 0, u"m", u"a<b & \"c\">"}}, 0, counts({{0, 1}, {7, 1}, {18, 1}}),
       {{u"<b>a&lt;b &amp; \"c\"&gt;</b>", 1}}, {2}, {0}},
      {"types 3, 4 and 5", {{3}, {4}, {5}}, 0, counts({{0, 3}, {3, 1}, {4, 1}, {17, 2}}), {}, {3, 2, -1}, {1, 1, 1}},
      {"both bits", {{1, 2, 0, 0, 3}}, 0x1000, counts({{0, 1}, {1, 1}, {9, 1}, {17, 1}, {19, 1}, {21, 1}}),
       {{u"<b>No Category</b>", 4}}, {0}, {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakeEngine local;
    script(local, row.messages);
    settings()->Flags2V45 = row.listOptions;
    auto document = withResult({u"l1", u"l2", u"l3"});
    ASSERT_EQ(document->collectEngineMessages(8), 0);
    EXPECT_TRUE(document->messageStore->collected);
    EXPECT_EQ(countsOf(*document), row.expectedCounts);
    ASSERT_EQ(document->messageGroups->size(), row.groups.size());
    for (size_t g = 0; g < row.groups.size(); ++g) {
      EditorMessageGroup* group = document->messageGroups->at(uint32_t(g));
      EXPECT_EQ(std::u16string(group->categoryText.getSubString(0)), row.groups[g].caption);
      EXPECT_EQ(group->kinds[3], row.groups[g].kinds);
    }
    ASSERT_EQ(document->messageStore->records.size(), row.messages.size());
    for (size_t i = 0; i < row.messages.size(); ++i) {
      EditorMessageRecord* record = document->messageStore->records.at(uint32_t(i));
      EXPECT_EQ(record->iconIndex, row.icons[i]);
      EXPECT_EQ(record->inMainTab, row.inMainTab[i]);
      EXPECT_EQ(record->index, int(i) + 1);
      EXPECT_EQ(record->owner, document.get());
      EXPECT_EQ(record->lineNumberText.toU16String(),
                row.messages[i].line > 0 ? QString::number(row.messages[i].line).toStdU16String() : u"");
    }
  }
}

TEST_F(MessagesTest, RecordFieldsAndCategoryTexts) {
  Msg style{2, 4, 3, 2, 1, u"Use CSS.", u"Layout", u"match me", 1, 17, 18, 19};
  Msg both{1, 5, 0, 0, 3, u"Alt text.", u""};
  Msg grouped{1, 6, 0, 0, 0, u"Bad.", u"Forms"};
  Msg plain{1, 7, 0, 0, 0, u"Plain."};
  script(fake, {style, both, grouped, plain});
  auto document = withResult({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
  ASSERT_EQ(document->collectEngineMessages(8), 0);
  const auto& records = document->messageStore->records;
  EditorMessageRecord* first = records.at(0);
  EXPECT_EQ(first->typeName.toU16String(), u"Warning");
  ASSERT_TRUE(first->matchText);
  EXPECT_EQ(first->matchText->toU16String(), u"match me");
  EXPECT_TRUE(first->canDisableByText);
  EXPECT_EQ(first->flagNumber, 17);
  EXPECT_EQ(first->secondFlagNumber, 18);
  EXPECT_EQ(first->messageId, 19);
  EXPECT_EQ(records.at(1)->matchText, nullptr);
  EXPECT_EQ(first->getKind(), 4);
  EXPECT_EQ(records.at(1)->getKind(), 4);
  EXPECT_EQ(records.at(2)->getKind(), 1);

  StrStoreW out(u"kept ");
  const char16_t* expected[] = {u"(Styles->Layout) Use CSS.", u"(Accessibility->No Category) Alt text.",
                                u"(Grouped->Forms) Bad.", u"Plain."};
  for (uint32_t i = 0; i < 4; ++i) {
    records.at(i)->getCategoryText(out, false);
    EXPECT_EQ(out.toU16String(), expected[i]);
  }
  out.setString(u"kept ");
  records.at(2)->getCategoryText(out, true);
  EXPECT_EQ(out.toU16String(), u"kept (Grouped->Forms) Bad.");
}

TEST_F(MessagesTest, CollectingOnceAndWithoutAResult) {
  script(fake, {{1, 1}, {2, 1}, {1, 2}});
  auto document = withResult({u"a", u"b"});
  EXPECT_EQ(document->collectEngineMessages(8), 0);
  const size_t reads = fake.calls().size();
  EXPECT_EQ(document->collectEngineMessages(8), 3);
  EXPECT_EQ(fake.calls().size(), reads);
  EXPECT_EQ(document->messageStore->records.size(), 3u);

  fake.clearCalls();
  Document none(nullptr);
  EXPECT_EQ(none.collectEngineMessages(6), 1);
  none.messageStore->collected = false;
  EXPECT_EQ(none.collectEngineMessages(8), 4);
  EXPECT_TRUE(none.messageStore->collected);
  EXPECT_EQ(none.messageStore->counts, nullptr);
  EXPECT_TRUE(fake.calls().empty());
  // Counts that were never filled read as 0.
  EXPECT_EQ(none.getErrorWarningMessageCount(), 0);
  none.resultHandle = kResult;
  EXPECT_EQ(none.getErrorWarningMessageCount(), -2);
  none.messageStore->counts = std::make_unique<IntStoreW>(1, 0);
  EXPECT_EQ(none.getErrorWarningMessageCount(), 0);
  none.resultHandle = -1;
}

TEST_F(MessagesTest, ThePhpTipIsOfferedOncePerRun) {
  settings()->TipFlags |= 0x4000;
  for (int i = 0; i < 2; ++i) {
    FakeEngine local;
    script(local, {{1, 1}}, qel::kResultOfferPhpTip);
    auto document = withResult({u"a"});
    document->collectEngineMessages(8);
    EXPECT_EQ(document->resultFlags, int(qel::kResultOfferPhpTip));
  }
  std::vector<std::u16string> queued;
  app->engineState->commandQueue.toStrings(&queued, 0);
  EXPECT_EQ(std::count(queued.begin(), queued.end(), u"-IFACETIPFLAGPHPSYNTAXCHECK"), 1);
}

// The tip's once-per-run flag is the process's: the case without the tip bit runs in a child of
// its own (death tests run first, before any other test has used the flag).
using MessagesDeathTest = MessagesTest;
TEST_F(MessagesDeathTest, NoPhpTipWhileItsTipBitIsClear) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        settings()->TipFlags &= ~0x4000u;
        script(fake, {{1, 1}}, qel::kResultOfferPhpTip);
        auto document = withResult({u"a"});
        document->collectEngineMessages(8);
        std::vector<std::u16string> queued;
        app->engineState->commandQueue.toStrings(&queued, 0);
        _exit(queued.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MessagesTest, TheNewResultReplacesRecordsAndTheCurrentMessage) {
  script(fake, {{1, 2, 1}, {1, 3, 1}});
  auto document = withResult({u"a", u"b", u"c"});
  document->collectEngineMessages(8);
  EditorMessageRecord* record = document->messageStore->records.at(1);
  document->goToMessageMarker(record, 1);
  EXPECT_EQ(document->currentMessage, record);
  document->messageStore->collected = false;
  document->collectEngineMessages(8);
  EXPECT_EQ(document->currentMessage, nullptr);
}

// ---- Numbered counts ----

TEST_F(MessagesTest, NumberedCountsWithAndWithoutAResult) {
  script(fake, {{1, 1, 0, 0, 0, u"e", u"Forms"}, {2, 1, 0, 0, 1}, {2, 2, 0, 0, 2}, {1, 1}});
  for (auto [key, value] : std::vector<std::pair<int, int>>{
           {qel::kResErrors, 4}, {qel::kResWarnings, 5}, {qel::kResComments, 6}, {qel::kResInfoMessages, 7}})
    fake.answer("QELGetIntegerEZ", key, value);
  fake.answer("QELGetInteger4EZW", qel::kArrayId, 3);
  fake.answer("QELGetInteger2EZ", qel::kArrayLength, 8);
  settings()->Flags2V45 = 0x20;
  Document none(nullptr);
  auto document = withResult({u"a", u"b"});
  struct Row {
    int code, without, with;
  } rows[] = {
      {1, -1, 4},   {2, -1, 5},    {4, 0, 8},     {8, -1, 4},   {9, -1, 1},         {10, -1, 1},
      {11, -1, 1},  {12, -1, 1},   {256, -1, 6},  {512, 1, 0},  {2048, -1, 7},      {4096, -1, 9},
      {8192, 0, 1}, {16384, -1, 1}, {32768, 7, 7}, {65536, -1, 1}, {131072, -1, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(none.getInteger(row.code), row.without) << row.code;
    EXPECT_EQ(document->getInteger(row.code), row.with) << row.code;
  }
  // Code 12 is the Styles page (entry 19), code 11 the Accessibility page (entry 20).
  (*document->messageStore->counts)[19] = 33;
  (*document->messageStore->counts)[20] = 44;
  EXPECT_EQ(document->getInteger(12), 33);
  EXPECT_EQ(document->getInteger(11), 44);
  settings()->Flags2V45 = 0;
  EXPECT_EQ(none.getInteger(32768), 0);
  EXPECT_TRUE(boxes.boxes.empty());

  // 24 tells the user when there are no messages.
  form.log.clear();
  EXPECT_EQ(none.getInteger(24), -1);
  {
    FakeEngine local;
    local.answer("QELGetIntegerEZ", qel::kResMessages, 0);
    EXPECT_EQ(document->getInteger(24), 0);
    local.answer("QELFreeHandle", FakeEngine::kAny, 0);
    document.reset();
  }
  EXPECT_EQ(form.log, (std::vector<std::string>{"unavailable 1", "unavailable 1"}));

  for (int bad : {0, 3, 23, 99}) {
    boxes.boxes.clear();
    EXPECT_EQ(none.getInteger(bad), -1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].content,
              u"Error in call to fileinfoclass::getInteger(); bad getwhat value " +
                  QString::number(bad).toStdU16String() + u".");
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Error");
    EXPECT_EQ(boxes.boxes[0].instruction, u"Error!");
    EXPECT_EQ(boxes.boxes[0].type, 0x10010u);
  }
}

TEST_F(MessagesTest, LinkCountsAreReadAndCountedOnce) {
  Document document(nullptr);
  EXPECT_EQ(document.getInteger(32), -1);  // no link list
  document.linkList = std::make_unique<EditorLinkList>();
  document.linkList->newCounts(1);
  LinkListsRecord pools;
  const int8_t statuses[] = {2, 3, 3, 1, -1, 4, 0};
  for (int8_t status : statuses) {
    auto* location = new EditorLinkLocation;
    location->link = new EditorLinkStore(u"https://a.example/", &pools);
    location->link->status = status;
    location->link->isLocal = true;  // the checker has nothing to say about a local link: counted as it stands
    document.linkList->items.add(location);
  }
  EXPECT_EQ(document.getInteger(32), 0);  // filled but not counted: the entry as it stands
  document.updateLinkArray(document.linkList.get(), 0x08 | 5);  // recount only, no engine refresh
  EXPECT_EQ(document.getInteger(32), 1);
  EXPECT_EQ(document.getInteger(64), 2);
  EXPECT_EQ(document.getInteger(128), 2);
  EXPECT_EQ(document.getInteger(1024), 1);
  document.linkList->items.at(0)->link->status = 3;
  document.updateLinkArray(document.linkList.get(), 0x08 | 5);  // counted already
  EXPECT_EQ(document.getInteger(64), 2);
  document.updateLinkArray(document.linkList.get(), 0x08 | 3);  // forced
  EXPECT_EQ(document.getInteger(64), 3);
  document.linkList->items.add(nullptr);
  EXPECT_THROW(document.updateLinkArray(document.linkList.get(), 0x08 | 2), Exception);
  document.linkList.reset();
}

// ---- Bookmarks and going to a message ----

TEST_F(MessagesTest, BookmarksArePlacedAndFollowTheText) {
  script(fake, {{1, 2, 3}, {1, 0, 4}, {1, 9, 4}, {1, 1, 500}, {2, 2, 1}});
  auto document = withResult({u"first line", u"0123456789", u"last"});
  document->collectEngineMessages(8);
  const auto& records = document->messageStore->records;
  EXPECT_EQ(records.at(0)->bookmarkNumber, 0);
  EXPECT_EQ(records.at(1)->bookmarkNumber, -1);
  EXPECT_EQ(records.at(2)->bookmarkNumber, 1);
  EXPECT_EQ(records.at(2)->character, -1);  // beyond the end: the start of the last line
  EXPECT_EQ(records.at(3)->bookmarkNumber, 2);
  EditMark* mark = document->bookmarkMarkers->find(u"mark0");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->offset(), 11 + 2);
  EXPECT_EQ(mark->data(), reinterpret_cast<intptr_t>(records.at(0)));
  EXPECT_EQ(document->bookmarkMarkers->find(u"mark1")->offset(), 22);
  EXPECT_EQ(document->bookmarkMarkers->find(u"mark2")->offset(), 10);  // the end of its line

  EditDocument* text = document->editDocument;
  text->insert(0, u"new\nnew\nnew\n");
  EXPECT_EQ(document->getMessageBookmarkLine(text, 0, 0), 2 + 3);
  EXPECT_EQ(document->getMessageBookmarkLine(text, 77, 0), -1);
  // Destroying a record removes its bookmark.
  document->messageStore->records.removeAt(0);
  EXPECT_EQ(document->getMessageBookmarkLine(text, 0, 0), -1);
  EXPECT_EQ(document->getMessageBookmarkLine(text, 1, 1), 3 + 3);
  EXPECT_EQ(document->getMessageBookmarkLine(text, 1, 0), -1);
}

TEST_F(MessagesTest, TooManyBookmarksAreToldOnce) {
  std::vector<Msg> many(10002, Msg{1, 1, 1});
  for (int run = 0; run < 2; ++run) {
    FakeEngine local;
    local.answer("QELFreeHandle", FakeEngine::kAny, 0);
    script(local, many);
    auto document = withResult({u"x"});
    document->collectEngineMessages(8);
    EXPECT_EQ(document->messageStore->records.at(10000)->bookmarkNumber, 10000);
    EXPECT_EQ(document->messageStore->records.at(10001)->bookmarkNumber, -1);
  }
  int shown = 0;
  for (const std::string& line : form.log) shown += line.find("Too many bookmarks.") != std::string::npos;
  EXPECT_EQ(shown, 1);
  EXPECT_NE(form.log.back().find("box 258 Orvane: Maximum Number of Bookmarks Exceeded"), std::string::npos);
}

TEST_F(MessagesTest, GoingToAMessageSelectsOrHighlightsItsSpan) {
  const std::u16string forty(40, u'x');
  std::vector<std::u16string> lines(12, u"short");
  lines[9] = forty;
  struct Row {
    const char* what;
    int character, span;
    bool select;
    std::pair<int, int> selection, highlight;
  };
  auto lineStart = [&](int line) {
    int start = 0;
    for (int i = 0; i < line; ++i) start += int(lines[size_t(i)].size()) + 1;
    return start;
  };
  const int at = lineStart(9) + 4;
  const Row rows[] = {
      {"highlighted", 5, 7, false, {at, at}, {at, at + 7}},
      {"selected", 5, 7, true, {at, at + 7}, {0, 0}},
      {"long span", 5, 100, false, {at, at}, {at, lineStart(9) + 40}},
      {"no character", 0, 7, false, {lineStart(9), lineStart(9)}, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakeEngine local;
    script(local, {{1, 10, row.character, row.span}});
    settings()->Flags2V45 = row.select ? EditorSettings::kResultsSelect : 0;
    auto document = withResult(lines);
    document->collectEngineMessages(8);
    form.view.setEditDocument(document->editDocument);
    form.view.addHighlight(0, 1);
    form.log.clear();
    document->goToMessageMarker(document->messageStore->records.at(0), 0);
    const int anchor = int(form.view.SendScintilla(QsciScintilla::SCI_GETANCHOR));
    const int caret = int(form.view.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    EXPECT_EQ((std::pair<int, int>{document->editDocument->offsetFromBytePos(anchor),
                                   document->editDocument->offsetFromBytePos(caret)}),
              row.selection);
    const auto highlight = form.view.highlightRange();
    const std::pair<int, int> shown = highlight.second > highlight.first ? highlight : std::pair<int, int>(0, 0);
    EXPECT_EQ(shown, row.highlight);
    EXPECT_EQ(form.log, (std::vector<std::string>{"editor page"}));
    form.view.setEditDocument(nullptr);
  }
}

TEST_F(MessagesTest, AMessageWithoutALineOnlyBecomesCurrent) {
  script(fake, {{1, 0, 0, 0, 0, u"No line."}, {1, 2, 1, 1}});
  auto document = withResult({u"a", u"b"});
  document->collectEngineMessages(8);
  form.view.setEditDocument(document->editDocument);
  form.view.setCursorOffset(1);
  document->goToMessageMarker(document->messageStore->records.at(0), 0);
  EXPECT_EQ(document->currentMessage, document->messageStore->records.at(0));
  EXPECT_EQ(form.view.cursorOffset(), 1);
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"No line.", u"---"}));
  // Three lines typed above move the target with the text.
  document->editDocument->insert(0, u"1\n2\n3\n");
  document->goToMessageMarker(document->messageStore->records.at(1), 0);
  EXPECT_EQ(document->editDocument->lineByOffset(form.view.cursorOffset()), 4);
  document->goToMessageMarker(nullptr, 0);
  form.view.setEditDocument(nullptr);
  EXPECT_EQ(document->findMarker(0), 0);
  document->lineMarkers->addLineMark(1)->setData(2);
  EXPECT_EQ(document->findMarker(1), 2);
  EXPECT_EQ(document->findMarker(-5), 0);
}

// ---- The Message Window ----

TEST_F(MessagesTest, TheMessageWindowText) {
  script(fake, {{1, 12, 1, 0, 0, u"Selected."},
                {2, 12, 1, 0, 1, u"A style."},
                {2, 3, 1, 0, 0, u"Elsewhere."},
                {1, 12, 1, 0, 2, u"An accessibility one."},
                {1, 12, 1, 0, 0, u"Selected."},
                {1, 0, 0, 0, 0, u"Lineless."}});
  auto document = withResult(std::vector<std::u16string>(12, u"x"));
  document->collectEngineMessages(8);
  const auto& records = document->messageStore->records;
  document->showMessageDetails(records.at(0));
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"Selected.", u"---"}));

  settings()->Flags5 = EditorSettings::kMessageWindowShowsAll;
  document->showMessageDetails(records.at(0));
  EXPECT_EQ(form.messageWindowLines(),
            (std::vector<std::u16string>{u"Selected.", u"---", u"(Styles) A style.", u"---",
                                         u"(Accessibility) An accessibility one.", u"---", u"Selected.", u"---",
                                         u"4 messages for line 12"}));
  document->showMessageDetails(records.at(2));
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"Elsewhere.", u"---", u"1 message for line 3"}));
  document->showMessageDetails(records.at(5));
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"Lineless.", u"---"}));
  document->showMessageDetails(nullptr);
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"Lineless.", u"---"}));

  showResultsText(u"", 0);
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"---"}));
  showResultsText(u"No messages for this line.", 0);
  EXPECT_EQ(form.messageWindowLines(), (std::vector<std::u16string>{u"No messages for this line.", u"---"}));
}

}  // namespace
