// Marks from messages on offscreen documents with canned message records: line marker kinds and
// options, the bookmarks' places and numbers (with the limit), lines that follow edits back into
// the records and the engine, the Line page, the modified mark and the walk over all documents.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/messagelines.h"
#include "document/messagelists.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;

struct Msg {
  int type;
  int line;
  int character = 0;
  const char16_t* text = u"text";
};

class MarksWindow : public orvane::test::FakeDocumentWindow {
 public:
  void invalidateEditViews(EditDocument* document) override { invalidated.push_back(document); }
  int updateInterface(int mask) override {
    log.push_back("interface " + std::to_string(mask));
    return 0;
  }
  int updateTabCaption(Document*, QTabBar*, int flags) override {
    log.push_back("tab " + std::to_string(flags));
    return 0;
  }
  QTreeWidget* resultView(ResultView) override { return nullptr; }
  std::vector<EditDocument*> invalidated;
};

class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
    fake.answer("QELSetInteger2", FakeEngine::kAny, 0);
    options()->Flags40 = EditorOptionsRecord().Flags40;
  }
  EditorOptionsRecord* options() { return appEditorOptions(); }

  // A document of `lines` lines ("line 1" ...) whose collected messages are the given records.
  std::unique_ptr<Document> document(int lines, const std::vector<Msg>& messages) {
    auto doc = std::make_unique<Document>(nullptr);
    for (int i = 1; i <= lines; ++i) doc->editDocument->appendLine(u"line " + std::u16string(1, char16_t(u'0' + i % 10)));
    doc->resultHandle = 9;
    setMessages(*doc, messages);
    return doc;
  }
  static void setMessages(Document& doc, const std::vector<Msg>& messages) {
    doc.bookmarkMarkers->clear();
    EditorMessageStore::clear(doc.messageStore.get());
    int i = 0;
    for (const Msg& m : messages) {
      auto* record = new EditorMessageRecord;
      record->type = m.type;
      record->line = m.line;
      record->character = m.character;
      record->index = ++i;
      record->owner = &doc;
      record->text.setString(m.text);
      record->typeName.assign(m.type == 1 ? u"Error" : m.type == 2 ? u"Warning" : u"Message");
      record->iconIndex = m.type == 1 ? 0 : m.type == 2 ? 1 : 2;
      if (m.line > 0) record->lineNumberText = SmallStrW(m.line);
      doc.messageStore->records.add(record);
    }
    doc.messageStore->counts = std::make_unique<IntStoreW>();
    doc.messageStore->counts->setAt(0, int(messages.size()));
    doc.messageStore->collected = true;
  }
  static int kindOf(Document& doc, int line) { return doc.findMarker(line); }
  static EditorMessageRecord* record(Document& doc, int i) { return doc.messageStore->records.at(uint32_t(i)); }
  static int markOffset(Document& doc, int number) {
    EditMark* mark = doc.bookmarkMarkers->find(messageBookmarkName(number));
    return mark ? mark->offset() : -2;
  }

  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  FakeEngine fake;
  MarksWindow form;
  orvane::test::RecordingPresenter boxes;
};

TEST_F(MarksTest, LineKindsFollowTheStrongestMessageAndTheOptions) {
  struct Case {
    const char* what;
    uint32_t clearOptions;
    std::vector<Msg> messages;
    int expected;  // kind of line index 1
  } cases[] = {
      {"message, warning, error", 0, {{4, 2}, {2, 2}, {1, 2}}, 1},
      {"error, message", 0, {{1, 2}, {4, 2}}, 1},
      {"error, warning", 0, {{1, 2}, {2, 2}}, 1},
      {"warning, message", 0, {{2, 2}, {4, 2}}, 2},
      {"message alone", 0, {{4, 2}}, 3},
      {"comment alone", 0, {{3, 2}}, 0},
      {"warnings off", EditorOptionsRecord::kHighlightWarningLines, {{2, 2}}, 0},
      {"warnings off, message", EditorOptionsRecord::kHighlightWarningLines, {{2, 2}, {4, 2}}, 3},
      {"errors off", EditorOptionsRecord::kHighlightErrorLines, {{1, 2}, {4, 2}}, 3},
      {"master off", EditorOptionsRecord::kLineHighlighting, {{1, 2}}, 0},
  };
  for (const Case& c : cases) {
    options()->Flags40 = EditorOptionsRecord().Flags40 & ~c.clearOptions;
    auto doc = document(4, c.messages);
    EXPECT_EQ(doc->refreshMarkers(), 0) << c.what;
    EXPECT_EQ(kindOf(*doc, 1), c.expected) << c.what;
    EXPECT_EQ(kindOf(*doc, 0), 0) << c.what;
    ASSERT_FALSE(form.invalidated.empty());
    EXPECT_EQ(form.invalidated.back(), doc->editDocument) << c.what;
  }
  // Messages not collected yet: the markers are only cleared.
  auto doc = document(4, {{1, 2}});
  doc->refreshMarkers();
  doc->messageStore->collected = false;
  EXPECT_EQ(doc->refreshMarkers(), 3);
  EXPECT_EQ(kindOf(*doc, 1), 0);
}

TEST_F(MarksTest, BookmarkPlacesAndNumbers) {
  // Lines of 6 characters; line 3 starts at offset 14.
  auto doc = document(3, {{1, 0}, {1, 9}, {2, 2, 3}, {4, 1, 500}, {1, 1, 2}});
  EXPECT_EQ(doc->setMessageBookmarks(), 0);
  EXPECT_EQ(record(*doc, 0)->bookmarkNumber, -1);  // line 0: no mark
  // Beyond the end: the start of the last line, character -1.
  EXPECT_EQ(record(*doc, 1)->bookmarkNumber, 0);
  EXPECT_EQ(record(*doc, 1)->character, -1);
  EXPECT_EQ(markOffset(*doc, 0), 14);
  EXPECT_EQ(markOffset(*doc, 1), 7 + 2);   // line 2, character 3
  EXPECT_EQ(markOffset(*doc, 2), 6);       // character 500 of a 6-character line: its end
  EXPECT_EQ(markOffset(*doc, 3), 1);
  EXPECT_EQ(record(*doc, 4)->bookmarkNumber, 3);
  // The line markers were rebuilt with the bookmarks (the line beyond the end gets none).
  EXPECT_EQ(kindOf(*doc, 0), 1);
  EXPECT_EQ(kindOf(*doc, 1), 2);
  EXPECT_EQ(kindOf(*doc, 2), 0);

  // A document without lines makes no marks, and no message takes a number it does not hold.
  auto empty = std::make_unique<Document>(nullptr);
  setMessages(*empty, {{1, 1}, {1, 2}});
  empty->setMessageBookmarks();
  EXPECT_EQ(record(*empty, 0)->bookmarkNumber, -1);
  EXPECT_EQ(record(*empty, 1)->bookmarkNumber, -1);
  EXPECT_EQ(empty->bookmarkMarkers->count(), 0);
}

TEST_F(MarksTest, AtMostTenThousandAndOneBookmarksAndTheBoxOncePerRun) {
  std::vector<Msg> many;
  for (int i = 0; i < 10002; ++i) many.push_back({4, 1 + i % 3});
  auto doc = document(3, many);
  doc->setMessageBookmarks();
  EXPECT_EQ(record(*doc, 0)->bookmarkNumber, 0);
  EXPECT_EQ(record(*doc, 10000)->bookmarkNumber, 10000);
  EXPECT_EQ(record(*doc, 10001)->bookmarkNumber, -1);
  EXPECT_EQ(doc->bookmarkMarkers->count(), 10001);
  auto boxes = [&] {
    int n = 0;
    for (const auto& line : form.log) n += line.find("Maximum Number of Bookmarks Exceeded") != std::string::npos;
    return n;
  };
  EXPECT_EQ(boxes(), 1);
  doc->setMessageBookmarks();
  EXPECT_EQ(boxes(), 1);
  doc->bookmarkMarkers->clear();  // the records then need not look their marks up one by one
}

TEST_F(MarksTest, HighlightingOffClearsEveryDocumentsMarkersAndKeepsBookmarks) {
  auto one = document(3, {{1, 1}});
  auto two = document(3, {{2, 3}});
  one->setMessageBookmarks();
  two->setMessageBookmarks();
  ASSERT_EQ(kindOf(*one, 0), 1);
  ASSERT_EQ(kindOf(*two, 2), 2);
  AppOwnedList documents(false);
  documents.add(one.get());
  documents.add(two.get());
  options()->Flags40 &= ~EditorOptionsRecord::kLineHighlighting;
  form.log.clear();
  refreshAllDocuments(&documents, 1);  // changes nothing
  EXPECT_EQ(kindOf(*one, 0), 1);
  EXPECT_TRUE(form.log.empty());
  refreshAllDocuments(&documents, 2);
  EXPECT_EQ(kindOf(*one, 0), 0);
  EXPECT_EQ(kindOf(*two, 2), 0);
  EXPECT_EQ(one->bookmarkMarkers->count(), 1);
  EXPECT_EQ(two->bookmarkMarkers->count(), 1);
  EXPECT_EQ(form.log, std::vector<std::string>{"interface 67108864"});
}

TEST_F(MarksTest, LinesFollowEditsIntoTheRecordsTheEngineAndTheMarkers) {
  auto doc = document(4, {{1, 3, 2}, {2, 1}});
  doc->setMessageBookmarks();
  ASSERT_EQ(kindOf(*doc, 2), 1);
  doc->editDocument->insert(0, u"new a\nnew b\n");
  fake.clearCalls();
  doc->updateMessageLinesFromBookmarks();
  EXPECT_EQ(record(*doc, 0)->line, 5);
  EXPECT_EQ(std::u16string(record(*doc, 0)->lineNumberText.view()), u"5");
  EXPECT_EQ(record(*doc, 1)->line, 3);  // a mark at the insertion point moves on with its character
  EXPECT_EQ(fake.callsOf("QELSetInteger2"), (std::vector<std::string>{"QELSetInteger2(9, 15001, 1, 5)",
                                                                      "QELSetInteger2(9, 15001, 2, 3)"}));
  EXPECT_EQ(kindOf(*doc, 4), 1);
  EXPECT_EQ(kindOf(*doc, 2), 2);
  // Nothing moved: no engine call.
  fake.clearCalls();
  doc->updateMessageLinesFromBookmarks();
  EXPECT_TRUE(fake.callsOf("QELSetInteger2").empty());
}

TEST_F(MarksTest, LinePageListsTheCaretLinesMessages) {
  QTreeWidget list;
  list.setColumnCount(3);
  auto doc = document(3, {{1, 2, 1, u"first"}, {2, 3}, {4, 2, 1, u"second"}});
  doc->setMessageBookmarks();
  doc->lineMessagesView = &list;
  form.view.setEditDocument(doc->editDocument);
  form.view.setCursorOffset(8);  // line 2
  EXPECT_EQ(doc->updateLineMessagesList(0), 0);
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Error");
  EXPECT_EQ(list.topLevelItem(0)->text(1), "2");
  EXPECT_EQ(list.topLevelItem(1)->text(2), "second");
  EXPECT_EQ(messageOfItem(list.topLevelItem(1)), record(*doc, 2));
  EXPECT_EQ(form.messageWindowLines().front(), u"first");
  // The same line again: nothing is refilled; forced: refilled.
  list.topLevelItem(0)->setText(0, "touched");
  EXPECT_EQ(doc->updateLineMessagesList(0), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "touched");
  EXPECT_EQ(doc->updateLineMessagesList(2), 0);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Error");
  // A line without messages: the single row.
  form.view.setCursorOffset(0);
  EXPECT_EQ(doc->updateLineMessagesList(0), 0);
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Message");
  EXPECT_EQ(list.topLevelItem(0)->text(1), "1");
  EXPECT_EQ(list.topLevelItem(0)->text(2), "No messages for this line.");
  EXPECT_EQ(messageOfItem(list.topLevelItem(0)), nullptr);
  EXPECT_EQ(form.messageWindowLines().front(), u"No messages for this line.");
  // Without a result: the hint in the list's place.
  doc->resultHandle = -1;
  EXPECT_EQ(doc->updateLineMessagesList(2), 1);
  doc->lineMessagesView = nullptr;
  EXPECT_EQ(doc->updateLineMessagesList(2), -1);
  form.view.setEditDocument(nullptr);
}

TEST_F(MarksTest, ModifiedMarkRedrawsOnlyOnChange) {
  auto doc = document(1, {});
  doc->editDocument->setModified(false);
  form.log.clear();
  doc->updateModifiedMark();  // first time: shown
  doc->updateModifiedMark();  // unchanged
  EXPECT_EQ(doc->shownModified, 1);
  doc->editDocument->insert(0, u"x");
  doc->updateModifiedMark();
  EXPECT_EQ(doc->shownModified, 0);
}

}  // namespace
