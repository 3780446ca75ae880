// The major-change chain, the document's state setters, and the emptying of the result stores;
// what is freed and what stays is checked by AddressSanitizer's leak and use-after-free reports.
#include <gtest/gtest.h>

#include <QTabBar>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "core/urlrecordw.h"
#include "document/document.h"
#include "document/documentstate.h"
#include "document/editdocument.h"
#include "document/linkrecords.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace {

std::string label(const Document* document) {
  return QString::fromStdU16String(document->majorChangeName.toU16String()).toStdString();
}

class DocumentStateTest : public ::testing::Test {
 protected:
  // A text tool run on the document on screen: the result takes over with the old one as its undo
  // copy.
  Document* runTool(Document* old, const char16_t* name) {
    auto* result = new Document(nullptr);
    result->setMajorChangeUndoCopy(old, name);
    return result;
  }
  // Undo and redo as the Edit menu's commands swap the objects.
  Document* undo(Document* current) {
    Document* back = current->undoCopy;
    back->setMajorChangeRedoCopy(current);
    return back;
  }
  Document* redo(Document* current) {
    Document* forward = current->redoCopy;
    forward->setMajorChangeUndoCopy(current, nullptr);
    return forward;
  }

  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
};

TEST_F(DocumentStateTest, FourToolsKeepThreeUndoLevelsAndTheTab) {
  QTabBar tabs;
  tabs.addTab("page");
  auto* first = new Document(&tabs);
  setTabDocument(&tabs, 0, first);

  Document* current = first;
  for (const char16_t* tool : {u"Upper", u"Lower", u"Quote", u"Tidy"}) current = runTool(current, tool);
  // The tab shows the document on screen, which alone holds it.
  EXPECT_EQ(tabDocument(&tabs, 0), current);
  EXPECT_EQ(current->tabControl, &tabs);
  std::vector<std::string> labels;
  Document* level = current;
  int levels = 0;
  while (level->undoCopy) {
    level = level->undoCopy;
    ++levels;
    labels.push_back(label(level));
    EXPECT_EQ(level->tabControl, nullptr);
  }
  EXPECT_EQ(levels, 3);  // the document before the first tool is gone (a leak report says otherwise)
  EXPECT_EQ(labels, (std::vector<std::string>{"Tidy", "Quote", "Lower"}));
  EXPECT_EQ(label(current), "");
  delete current;  // the whole chain with it
}

TEST_F(DocumentStateTest, UndoRedoAndANewToolAfterAnUndo) {
  Document* original = new Document(nullptr);
  Document* upper = runTool(original, u"Upper");

  Document* current = undo(upper);
  ASSERT_EQ(current, original);
  EXPECT_EQ(original->redoCopy, upper);
  EXPECT_EQ(upper->undoCopy, nullptr);  // no object is owned twice
  EXPECT_EQ(label(upper), "Upper");     // the label stays with what redo brings back
  EXPECT_EQ(label(original), "");

  current = redo(current);
  ASSERT_EQ(current, upper);
  EXPECT_EQ(upper->undoCopy, original);
  EXPECT_EQ(original->redoCopy, nullptr);
  EXPECT_EQ(label(original), "Upper");

  // Undo, then another tool: the new result has no redo copy and undoes to the undone state, whose
  // old redo copy goes when the new result takes its place.
  current = undo(current);
  Document* lower = runTool(current, u"Lower");
  EXPECT_EQ(lower->redoCopy, nullptr);
  EXPECT_EQ(lower->undoCopy, original);
  EXPECT_EQ(original->redoCopy, upper);  // still held until the next undo
  current = undo(lower);
  EXPECT_EQ(current, original);
  EXPECT_EQ(original->redoCopy, lower);  // "upper" was deleted (a use after free would be reported)
  EXPECT_EQ(label(lower), "Lower");
  delete current;
}

TEST_F(DocumentStateTest, StateSetters) {
  Document document(nullptr);
  ASSERT_TRUE(document.resultsStale);
  EXPECT_EQ(document.setNeedsResultsRefresh(false, 0), 0);
  EXPECT_TRUE(document.resultsStale);
  document.setNeedsResultsRefresh(false, 1);
  EXPECT_FALSE(document.resultsStale);
  document.setNeedsResultsRefresh(true, 3);
  EXPECT_TRUE(document.resultsStale);

  // The browser's page source: options made when missing, and nothing of an earlier page kept.
  document.setWebBrowserSource(u"https://one.example/");
  ASSERT_NE(document.webOptions, nullptr);
  EXPECT_EQ(document.webOptions->url.toU16String(), u"https://one.example/");
  EXPECT_TRUE(document.webOptions->flags & WebRequest::kHttps);
  document.webOptions->location.setString(u"https://one.example/moved");
  document.webOptions->flags |= WebRequest::kRedirected;
  document.webOptions->setCredentials(u"user", u"secret");
  document.setWebBrowserSource(u"http://two.example/");
  EXPECT_EQ(document.webOptions->url.toU16String(), u"http://two.example/");
  EXPECT_TRUE(document.webOptions->location.isEmpty());
  EXPECT_EQ(document.webOptions->credentials, nullptr);
  EXPECT_EQ(document.webOptions->flags, 0u);

  // The parse limit of the scratch pads' documents.
  EditDocument pad;
  struct Case {
    int setting, flags, expected;
  } cases[] = {{100, 1, 256}, {255, 1, 256}, {256, 1, 256}, {2000, 1, 2000}, {3000, 0, 2000}};
  for (const Case& c : cases) {
    appSettings()->EditorMaxLineLengthToParse = c.setting;
    applyMaxLineLengthToParse(&pad, c.flags);
    EXPECT_EQ(pad.maxLineLengthToParse(), c.expected) << c.setting;
  }
  applyMaxLineLengthToParse(nullptr, 1);
}

// ---- The result stores ----

EditorMessageRecord* messageOn(Document& document, int line) {
  auto* record = new EditorMessageRecord;
  record->owner = &document;
  record->line = line;
  return record;
}

TEST_F(DocumentStateTest, ClearingMessageStores) {
  Document document(nullptr);
  for (const char16_t* line : {u"a", u"b"}) document.editDocument->appendLine(line);
  EditorMessageStore& store = *document.messageStore;
  for (int line : {1, 2}) store.records.add(messageOn(document, line));
  store.counts->setAt(0, 2);
  ASSERT_EQ(document.setMessageBookmarks(), 0);
  ASSERT_EQ(document.getMessageBookmarkLine(document.editDocument, 1, 0), 2);
  const uint32_t slotCount = store.records.allocated;

  // An owning store destroys its records (each removes its bookmark); slotCount and counts stay.
  EditorMessageStore::clear(&store);
  EXPECT_EQ(store.records.inarray, 0u);
  EXPECT_EQ(store.records.allocated, slotCount);
  EXPECT_NE(store.counts, nullptr);
  EXPECT_EQ(document.getMessageBookmarkLine(document.editDocument, 1, 0), -1);

  // A store that does not own its records only forgets them.
  EditorMessageStore borrowing;
  borrowing.records.ownsItems = false;
  EditorMessageRecord kept;
  borrowing.records.add(&kept);
  EditorMessageStore::clear(&borrowing);
  EXPECT_EQ(borrowing.records.inarray, 0u);
  EXPECT_EQ(borrowing.records.at(0), nullptr);

  // Without slot storage only the mode and count are reset.
  EditorMessageStore empty;
  empty.records.indexedMode = true;
  EditorMessageStore::clear(&empty);
  EXPECT_FALSE(empty.records.indexedMode);
  EXPECT_EQ(empty.records.inarray, 0u);
  EditorMessageStore::clear(nullptr);
}

TEST_F(DocumentStateTest, GroupsInIndexedModeAndLinksTheListDoesNotOwn) {
  Document document(nullptr);
  // Groups at scattered slotCount: every allocated slot is visited, empty ones skipped.
  document.messageGroups->setAt(new EditorMessageGroup, 0, true);
  document.messageGroups->setAt(new EditorMessageGroup, 7, true);
  ASSERT_TRUE(document.messageGroups->indexedMode);
  document.freeMessageGroups();
  EXPECT_EQ(document.messageGroups->at(7), nullptr);
  EXPECT_FALSE(document.messageGroups->indexedMode);

  // A location whose link went to the Batch Wizard's pool frees only itself.
  auto pools = std::make_unique<LinkListsRecord>();
  auto pooled = std::make_unique<EditorLinkStore>(u"https://site.example/", pools.get());
  EditorLinkList list;
  auto* borrowed = new EditorLinkLocation;
  borrowed->link = pooled.get();
  borrowed->ownsLink = false;
  auto* owned = new EditorLinkLocation;
  owned->link = new EditorLinkStore(u"https://site.example/own", pools.get());
  list.items.add(borrowed);
  list.items.add(owned);
  list.clear();
  EXPECT_EQ(list.items.inarray, 0u);
  EXPECT_EQ(pooled->text.toU16String(), u"https://site.example/");  // still alive
}

TEST_F(DocumentStateTest, UrlRecordWithOneHostObjectFreesItOnce) {
  auto* shared = new UrlRecordW;
  shared->host = new StrStoreW(u"site.example");
  shared->lowerHost = shared->host;
  delete shared;
  auto* separate = new UrlRecordW;
  separate->host = new StrStoreW(u"Site.example");
  separate->lowerHost = new StrStoreW(u"site.example");
  delete separate;  // both freed: no leak reported
}

}  // namespace
