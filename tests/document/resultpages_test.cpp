// The Links page, the link summary and the first-validate hint, the list of open documents, and the
// Structure page, over canned link lists and the recording engine, with a recording main window of
// real widgets; and a batch job refreshing its links on a worker while the Links page fills.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/documentlist.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linkrefresh.h"
#include "document/linkspage.h"
#include "document/structurepage.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/widgettestapp.h"
#include "tests/document/pageswindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::LinkRowFacts;
using orvane::test::PagesWindow;
using orvane::test::giveLinks;

using orvane::test::narrow;

// The message collection's link reading as the tests script it: the answer, and the screen cursor
// while the links are read.
class ScriptedReader : public DocumentMessageReader {
 public:
  int collectEngineMessages(Document*, int what) override {
    reads.push_back(what);
    cursorWhileReading = getScreenCursor();
    return answer;
  }
  int answer = 0;
  int16_t cursorWhileReading = 0;
  std::vector<int> reads;
};

std::vector<LinkRowFacts> manyLinks(int n, int8_t status) {
  LinkRowFacts facts;
  facts.status = status;
  return std::vector<LinkRowFacts>(size_t(n), facts);
}

std::vector<std::string> rowTexts(QTreeWidgetItem* row) {
  std::vector<std::string> out;
  for (int c = 0; c < row->columnCount(); ++c) out.push_back(narrow(row->text(c)));
  return out;
}

class ResultPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    setDocumentMessageReader(&reader);
    documentSettingsWithoutRecord() = DocumentSettings();
    resetLinkListTipShownForTesting();
    setLinkTipShowerForTesting([this](const char16_t* text, uint32_t* word, uint32_t bit) {
      tips.push_back(narrow(std::u16string(text)).substr(0, 40) + " bit " + std::to_string(bit) +
                     (word == documentTipFlags() ? " word" : " other"));
      return true;
    });
    document = std::make_unique<Document>(nullptr);
    document->linksView = form.links;
    document->tagCountView = form.tagCount;
  }
  void TearDown() override {
    if (document) document->resultHandle = -1;
    document.reset();
    setLinkTipShowerForTesting(nullptr);
    setDocumentMessageReader(nullptr);
    setDocumentWindowServices(nullptr);
  }

  // Answers queue up in the fake; a table renews it per case.
  void renewEngine() {
    engine.reset();
    engine = std::make_unique<FakeEngine>();
  }
  std::unique_ptr<FakeEngine> engine = std::make_unique<FakeEngine>();
  EditorApplication app{&editorApplication};
  PagesWindow form;
  ScriptedReader reader;
  std::vector<std::string> tips;
  std::unique_ptr<Document> document;
};

// ---- The Links page ----

TEST_F(ResultPagesTest, AnUnvalidatedDocumentShowsTheHintInTheListsPlace) {
  form.window.show();
  form.messages.setText(u"old\nmessage");
  form.links->setUpdatesEnabled(false);
  EXPECT_EQ(document->updateLinksResults(0), 1);
  EXPECT_TRUE(form.links->isHidden());
  EXPECT_TRUE(form.links->updatesEnabled());
  EXPECT_FALSE(form.panel->isHidden());
  EXPECT_EQ(form.panel->parentWidget(), form.linksSheet);
  EXPECT_EQ(narrow(form.panel->text()), "You must first validate the document (F6 or click here) to see the messages.");
  EXPECT_EQ(form.panel->textFormat(), Qt::PlainText);
  EXPECT_EQ(form.messages.text(), u"---");
  EXPECT_EQ(narrow(form.linkLabel->text()), "NA");
  EXPECT_EQ(narrow(form.absoluteLabel->text()), "NA");
  EXPECT_EQ(resultViewTag(form.links), nullptr);
  EXPECT_TRUE(form.status.empty());  // no summary
  EXPECT_TRUE(reader.reads.empty());
  EXPECT_EQ(form.linkCommandUpdates, 1);

  // Once validated, the list comes back and the panel goes.
  document->resultHandle = 4;
  giveLinks(*document, {LinkRowFacts{}});
  EXPECT_EQ(document->updateLinksResults(0), 0);
  EXPECT_FALSE(form.links->isHidden());
  EXPECT_TRUE(form.panel->isHidden());
}

TEST_F(ResultPagesTest, RowsShowEveryCellAsPlainTextWithGapsInOrderAndImagesByState) {
  document->resultHandle = 4;
  LinkRowFacts good;
  good.bytes = 1234;
  good.contentType = u"text/html; charset=utf-8";
  LinkRowFacts unwritten;
  unwritten.written = false;
  LinkRowFacts bad;
  bad.status = EditorLinkStore::kBad;
  bad.statusText = nullptr;
  bad.type = nullptr;
  bad.comment = u"<b>Not found</b>";
  LinkRowFacts warning;
  warning.status = EditorLinkStore::kWarning;
  warning.statusText = u"";
  LinkRowFacts unknown;
  unknown.status = -1;
  LinkRowFacts unchecked;
  unchecked.status = EditorLinkStore::kNotChecked;
  giveLinks(*document, {good, unwritten, bad, warning, unknown, unchecked});
  document->linkLists->pooledText(LinkListsRecord::linkStatusPool, u"");

  document->linksSortColumn = 0x03;  // by order, so that rows stay in the links' order
  ASSERT_EQ(document->updateLinksResults(0), 0);
  EXPECT_EQ(reader.reads, std::vector<int>{1});
  ASSERT_EQ(form.links->topLevelItemCount(), 5);
  EXPECT_EQ(rowTexts(form.links->topLevelItem(0)),
            (std::vector<std::string>{"1", "page1", "https://site.example/page1", "200 OK", "a", "1234",
                                      "text/html; charset=utf-8", ""}));
  // The link without a link text is left out; the next keeps its position.
  EXPECT_EQ(rowTexts(form.links->topLevelItem(1)),
            (std::vector<std::string>{"3", "page3", "https://site.example/page3", "[error]", "[error]", "-", "",
                                      "<b>Not found</b>"}));
  EXPECT_EQ(narrow(form.links->topLevelItem(2)->text(kLinksStatus)), "");  // empty text object: empty cell
  std::vector<int> images;
  for (int i = 0; i < 5; ++i) images.push_back(rowImage(form.links->topLevelItem(i)));
  EXPECT_EQ(images, (std::vector<int>{3, 0, 1, 2, 2}));
  EXPECT_FALSE(form.links->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(linkOfListItem(form.links->topLevelItem(1)), document->linkList->items.at(2)->link);
  EXPECT_GT(form.links->columnWidth(kLinksComment), 0);
  EXPECT_EQ(resultViewTag(form.links), document.get());
  // The summary counts every link, also the one without a row.
  ASSERT_FALSE(form.status.empty());
  EXPECT_EQ(form.status.back().text, "1 bad link, 1 warning link, 2 good links, 2 links not checked, 6 total links.");
  EXPECT_EQ(form.status.back().flags, 4);

  // A second fill does nothing; bit 2 refills.
  form.status.clear();
  EXPECT_EQ(document->updateLinksResults(0), 2);
  EXPECT_TRUE(form.status.empty());
  EXPECT_EQ(reader.reads.size(), 1u);
  EXPECT_EQ(document->updateLinksResults(0x2A), 0);
  EXPECT_EQ(reader.reads.size(), 2u);
  EXPECT_EQ(form.links->topLevelItemCount(), 5);

  // Without a comment on any row, the Comment column is hidden even when chosen.
  giveLinks(*document, {good, warning});
  EXPECT_EQ(document->updateLinksResults(2), 0);
  EXPECT_EQ(form.links->columnWidth(kLinksComment), 0);
  giveLinks(*document, {});
  EXPECT_EQ(document->updateLinksResults(2), 0);
  EXPECT_EQ(form.links->topLevelItemCount(), 0);
  EXPECT_EQ(form.links->columnWidth(kLinksComment), 0);
}

TEST_F(ResultPagesTest, ThresholdsForTheHourglassTheBadLinksOnlyModeTipsAndClearing) {
  document->resultHandle = 4;
  struct Case {
    int links;
    bool badOnlySetting;
    bool tipBit;
    int16_t cursorWhileReading;
    int rows;
    std::vector<std::string> tips;
    std::vector<std::string> status;  // before the summary
  } cases[] = {
      {200, true, true, crDefault, 200, {}, {}},
      {201, true, true, crHourGlass, 201, {}, {}},
      {500, true, true, crHourGlass, 500, {}, {}},
      {501, true, true, crHourGlass, 3, {"Because there are more than 500 links, o bit 65536 word"}, {}},
      {501, false, true, crHourGlass, 501, {"There are more than 500 links that will  bit 65536 word"},
       {"Populating 501 links... this could take awhile..."}},
      {501, false, false, crHourGlass, 501, {}, {"Populating 501 links... this could take awhile..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.links) + (c.badOnlySetting ? " bad only" : " all"));
    resetLinkListTipShownForTesting();
    tips.clear();
    form.status.clear();
    documentSettingsWithoutRecord().Flags4 = c.badOnlySetting ? 0x40000 : 0;
    documentSettingsWithoutRecord().TipFlags = c.tipBit ? 0x10000 : 0;
    std::vector<LinkRowFacts> rowFacts = manyLinks(c.links - 3, EditorLinkStore::kGood);
    for (int8_t status : {EditorLinkStore::kBad, EditorLinkStore::kWarning, int8_t(-1)}) {
      LinkRowFacts facts;
      facts.status = status;
      rowFacts.push_back(facts);
    }
    rowFacts[0].status = EditorLinkStore::kNotChecked;
    giveLinks(*document, rowFacts);
    ASSERT_EQ(document->updateLinksResults(2), 0);
    EXPECT_EQ(reader.cursorWhileReading, c.cursorWhileReading);
    EXPECT_EQ(getScreenCursor(), crDefault);
    EXPECT_EQ(form.links->topLevelItemCount(), c.rows);
    EXPECT_EQ(tips, c.tips);
    std::vector<std::string> status = form.statusTexts();
    ASSERT_FALSE(status.empty());
    status.pop_back();
    EXPECT_EQ(status, c.status);
    if (!c.status.empty()) {
      EXPECT_EQ(form.status.front().flags, 0x28);
    }
  }
  // The tip is offered once per run.
  resetLinkListTipShownForTesting();
  tips.clear();
  documentSettingsWithoutRecord().Flags4 = 0x40000;
  documentSettingsWithoutRecord().TipFlags = 0x10000;
  giveLinks(*document, manyLinks(600, EditorLinkStore::kBad));
  ASSERT_EQ(document->updateLinksResults(2), 0);
  ASSERT_EQ(document->updateLinksResults(2), 0);
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_TRUE(linkListTipShown());

  // Clearing: 1000 rows silently, 1001 announced under the hourglass.
  for (int rows : {1000, 1001}) {
    form.links->clear();
    for (int i = 0; i < rows; ++i) new QTreeWidgetItem(form.links);
    form.status.clear();
    giveLinks(*document, {LinkRowFacts{}});
    ASSERT_EQ(document->updateLinksResults(2), 0);
    ASSERT_EQ(form.status.size(), rows == 1000 ? 1u : 2u);
    if (rows == 1001) {
      EXPECT_EQ(form.status[0].text, "Clearing 1001 links in the 'Links' tab... this could take awhile...");
      EXPECT_EQ(form.status[0].flags, 8);
      EXPECT_EQ(form.status[0].cursor, crHourGlass);
    }
    EXPECT_EQ(form.links->topLevelItemCount(), 1);
  }
}

TEST_F(ResultPagesTest, AFailedReadAndAMissingLinkEndTheUpdate) {
  document->resultHandle = 4;
  giveLinks(*document, {LinkRowFacts{}, LinkRowFacts{}});
  ASSERT_EQ(document->updateLinksResults(0), 0);
  form.status.clear();

  reader.answer = -1;
  EXPECT_EQ(document->updateLinksResults(2), -3);
  EXPECT_EQ(form.links->topLevelItemCount(), 0);
  EXPECT_EQ(resultViewTag(form.links), nullptr);
  EXPECT_TRUE(form.links->updatesEnabled());
  EXPECT_TRUE(form.status.empty());
  EXPECT_EQ(getScreenCursor(), crDefault);

  reader.answer = 0;
  giveLinks(*document, {LinkRowFacts{}, LinkRowFacts{}, LinkRowFacts{}});
  (*document->linkList->counts)[kLinkCountsValid] = 1;  // counted already: no refresh walks the list first
  delete document->linkList->items.items[1]->link;
  document->linkList->items.items[1]->link = nullptr;
  try {
    document->updateLinksResults(2);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "fileinfoclass::updateLinksResults(): linkptr is NULL");
  }
  EXPECT_EQ(form.links->topLevelItemCount(), 1);  // the rows so far stay
  EXPECT_EQ(resultViewTag(form.links), nullptr);
  EXPECT_TRUE(form.links->updatesEnabled());
  EXPECT_TRUE(form.status.empty());

  // No Links list: nothing to fill.
  document->linksView = nullptr;
  EXPECT_EQ(document->updateLinksResults(0), -1);
}

TEST_F(ResultPagesTest, TheSummaryTable) {
  struct Case {
    std::vector<int8_t> statuses;
    int busy;
    std::string text;
  } cases[] = {
      {{3, 4, 2, 1}, 0, "1 bad link, 1 warning link, 1 good link, 1 link not checked, 4 total links."},
      {{3, 4, 2, 1}, 1, "[Still checking links...] 1 bad link, 1 warning link, 1 good link, 1 link not checked, 4 total links."},
      {{3, 3, 2, 1, 1, -1, 1}, 0, "2 bad links, 0 warning links, 1 good link, 4 links not checked, 7 total links."},
      {{0, 5}, 0, "0 bad links, 0 warning links, 0 good links, 0 links not checked, 2 total links."},
  };
  document->resultHandle = 4;
  for (const Case& c : cases) {
    std::vector<LinkRowFacts> rowFacts;
    for (int8_t s : c.statuses) {
      LinkRowFacts facts;
      facts.status = s;
      rowFacts.push_back(facts);
    }
    giveLinks(*document, rowFacts);
    renewEngine();
    engine->answer("QELGetInteger3EZ", qel::kEngCheckerBusy, c.busy);
    Document::updateLinkArray(document->linkList.get(), 1);
    form.status.clear();
    document->showLinkSummary();
    ASSERT_EQ(form.status.size(), 1u);
    EXPECT_EQ(form.status[0].text, c.text);
  }
  // Links not read, no counts, or an empty count table: nothing.
  form.status.clear();
  (*document->linkList->counts)[kLinkCountFilled] = 0;
  document->showLinkSummary();
  document->linkList->counts->clear();
  document->showLinkSummary();
  document->linkList->counts.reset();
  document->showLinkSummary();
  document->linkList.reset();
  document->showLinkSummary();
  EXPECT_TRUE(form.status.empty());
}

// A batch job refreshes its pooled links on a worker thread (with its own copy of the media-type
// option) while the GUI thread fills a document's Links page, both reading the checker.
TEST_F(ResultPagesTest, ABatchRefreshOnAWorkerBesideTheLinksPage) {
  engine->answer("QELGetInteger5W", qel::kAddrStatus, 3);
  engine->answerText("QELGetString5W", qel::kAddrStatusText, u"404 Not Found");
  engine->answerText("QELGetString5W", qel::kAddrContentType, u"text/html");
  document->resultHandle = 4;
  giveLinks(*document, manyLinks(300, EditorLinkStore::kNotChecked));
  for (uint32_t i = 0; i < document->linkList->items.inarray; ++i) document->linkList->items.at(i)->link->isLocal = false;

  LinkListsRecord jobPools;
  EditorLinkRecordList pooled;
  for (int i = 0; i < 300; ++i) {
    auto* link = new EditorLinkStore(u"https://other.example/" + QString::number(i).toStdU16String(), &jobPools);
    link->flags |= EditorLinkStore::kKindCss;
    pooled.items.add(link);
  }
  pooled.newCounts(1);
  BatchLinkJobContext job;
  job.targetListFlags = BatchLinkJobContext::kNoMediaTypeChecks;
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop) Document::updateLinkArray(&pooled, &job, 0x12);
  });
  for (int round = 0; round < 3; ++round) ASSERT_EQ(document->updateLinksResults(2), 0);
  stop = true;
  worker.join();
  EXPECT_EQ(form.links->topLevelItemCount(), 300);
  EXPECT_EQ(narrow(form.links->topLevelItem(0)->text(kLinksStatus)), "404 Not Found");
  EXPECT_EQ((*pooled.counts)[kLinkCountBad], 300);
  EXPECT_EQ(form.status.back().text, "300 bad links, 0 warning links, 0 good links, 0 links not checked, 300 total links.");
}

// ---- The list of open documents ----

TEST_F(ResultPagesTest, OpenDocumentRowTexts) {
  addBuiltInFileTypes(app.engineState->fileTypes);
  FileTypeEntry* css = findFileTypeEntry(app.engineState->fileTypes, 2, 11, nullptr);
  ASSERT_NE(css, nullptr);
  const std::string cssName = narrow(css->name.toU16String());
  struct Case {
    int errors, warnings;  // -1: no result
    int type, secondary;
    const char16_t* path;
    bool modified;
    std::vector<std::string> texts;
  } cases[] = {
      {3, 12, 38, 0, u"/data/site/a.json", false, {"a.json", "03e,12w", "JSON", "/data/site/a.json"}},
      {123, 0, 5000, 0, u"/data/b.txt", false, {"b.txt", "123e,00w", "Unknown", "/data/b.txt"}},
      {-1, 0, 7, 11, u"/data/c.css", false, {"c.css", "", cssName, "/data/c.css"}},
      {-1, 0, 7, 0, u"", true, {"[Untitled]**", "", "Unknown", "[Untitled]"}},
  };
  for (const Case& c : cases) {
    Document row(nullptr);
    row.documentType = c.type;
    row.secondaryType = c.secondary;
    row.filePath.setString(c.path);
    row.hasFilePath = *c.path != 0;
    if (c.modified) row.editDocument->setText(u"x");
    row.editDocument->setModified(c.modified);
    renewEngine();
    if (c.errors >= 0) {
      row.resultHandle = 6;
      engine->answer("QELGetIntegerEZ", qel::kResErrors, c.errors);
      engine->answer("QELGetIntegerEZ", qel::kResWarnings, c.warnings);
    }
    form.opened->clear();
    QTreeWidgetItem* item = row.addDocumentListEntry(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(documentOfListItem(item), &row);
    EXPECT_EQ(rowTexts(item), c.texts);
    EXPECT_FALSE(item->icon(0).isNull());  // the file's icon, else a file's
    row.resultHandle = -1;
  }
}

TEST_F(ResultPagesTest, RebuildingAndRepointingTheOpenDocumentsList) {
  AppOwnedList& open = *app.engineState->openDocuments;
  open.ownsItems = false;
  Document a(nullptr), b(nullptr), c(nullptr);
  a.filePath.setString(u"/w/zeta.html");
  b.filePath.setString(u"/w/alpha.html");
  c.filePath.setString(u"/w/mid.html");
  open.setAt(&a, 1, true);
  open.setAt(&b, 4, true);
  open.setAt(&c, 6, true);
  form.opened->clear();

  // Hidden pane: only flag 1 rebuilds.
  form.window.show();
  form.dock->hide();
  fillOpenedDocumentsList(0);
  EXPECT_EQ(form.opened->topLevelItemCount(), 0);
  fillOpenedDocumentsList(1);
  ASSERT_EQ(form.opened->topLevelItemCount(), 3);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(narrow(form.opened->topLevelItem(i)->text(0)));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.html", "mid.html", "zeta.html"}));  // sorted once
  form.dock->show();
  new QTreeWidgetItem(form.opened);
  fillOpenedDocumentsList(0);
  EXPECT_EQ(form.opened->topLevelItemCount(), 3);

  // The same document as old and new with flag 1 refreshes its row only.
  a.filePath.setString(u"/w/renamed.html");
  replaceDocumentListData(&a, &a, 1);
  names.clear();
  for (int i = 0; i < 3; ++i) names.push_back(narrow(form.opened->topLevelItem(i)->text(0)));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.html", "mid.html", "renamed.html"}));
  // Another document takes the row over.
  Document copy(nullptr);
  copy.filePath.setString(u"/w/copy.html");
  replaceDocumentListData(&b, &copy, 0);
  EXPECT_EQ(documentOfListItem(form.opened->topLevelItem(0)), &copy);
  EXPECT_EQ(narrow(form.opened->topLevelItem(0)->text(0)), "alpha.html");  // not refreshed without flag 1
  copy.updateDocumentListEntry(2);
  open.clear();
}

// ---- The Structure page ----

TEST_F(ResultPagesTest, StructurePercentTexts) {
  EXPECT_EQ(structurePercentText(4, 3).toU16String(), u"75.00");
  EXPECT_EQ(structurePercentText(3, 4).toU16String(), u"133.33");
  EXPECT_EQ(structurePercentText(0, 7).toU16String(), u"-");
  EXPECT_EQ(structurePercentText(3, 0).toU16String(), u"0.00");
  EXPECT_EQ(structurePercentText(1, 0xFFFFFFFFu).toU16String(), u"429496729500.00");
}

TEST_F(ResultPagesTest, TheStructurePageFromAResult) {
  form.window.show();
  document->resultHandle = 5;
  engine->answer("QELSetInteger", qel::kResComputeStatistics, 0);
  engine->answer("QELGetIntegerEZ", qel::kResStructureLines, 2);
  engine->answerText("QELGetString2W", qel::kResStructureLine, u"html");
  engine->answerText("QELGetString2W", qel::kResStructureLine, u"  body");
  engine->answer("QELGetIntegerEZ", qel::kResStatisticsEntries, 3);
  engine->answerText("QELGetString2W", qel::kResStatisticsElement, u"p");
  engine->answerNullText("QELGetString2W", qel::kResStatisticsElement);
  engine->answerText("QELGetString2W", qel::kResStatisticsElement, u"li");
  for (int v : {4, 0}) engine->answer("QELGetInteger2EZ", qel::kStatStartTags, v);
  for (int v : {3, 2}) engine->answer("QELGetInteger2EZ", qel::kStatEndTags, v);
  for (int v : {4, -1}) engine->answer("QELGetInteger2EZ", qel::kStatUsed, v);
  documentSettingsWithoutRecord().StructureSplitPositionV16 = 30;
  form.splitter->resize(1000, 200);

  document->tagCountSortColumn = 0x02;  // by element, descending
  ASSERT_EQ(document->fillStructurePage(0), 0);
  ASSERT_EQ(form.tagCount->topLevelItemCount(), 2);
  EXPECT_EQ(rowTexts(form.tagCount->topLevelItem(0)), (std::vector<std::string>{"p", "4", "4", "3", "75.00"}));
  EXPECT_EQ(rowTexts(form.tagCount->topLevelItem(1)), (std::vector<std::string>{"li", "4294967295", "0", "2", "-"}));
  EXPECT_EQ(resultViewTag(form.tagCount), document.get());
  ASSERT_NE(document->structureDocument, nullptr);
  EXPECT_EQ(form.structure1->editDocument(), document->structureDocument);
  EXPECT_EQ(form.structure2->editDocument(), document->structureDocument);
  EXPECT_EQ(form.structure1->wrapMode(), QsciScintilla::WrapNone);
  EXPECT_FALSE(form.splitter->isHidden());
  const QList<int> sizes = form.splitter->sizes();
  EXPECT_NEAR(sizes[0] * 100.0 / (sizes[0] + sizes[1]), 30.0, 2.0);
  EXPECT_EQ(engine->callsOf("QELSetInteger(5, 6005, 1)").size(), 1u);
  EXPECT_EQ(getScreenCursor(), crDefault);

  engine->clearCalls();
  EXPECT_EQ(document->fillStructurePage(0), 2);
  EXPECT_TRUE(engine->calls().empty());
  EXPECT_EQ(form.tagCount->topLevelItemCount(), 2);

  // No entries: an empty list, still tagged.
  renewEngine();
  engine->answer("QELGetIntegerEZ", qel::kResStatisticsEntries, 0);
  EXPECT_EQ(document->fillStructurePage(2), 0);
  EXPECT_EQ(form.tagCount->topLevelItemCount(), 0);
  EXPECT_EQ(resultViewTag(form.tagCount), document.get());

  // Without a result: the empty views wrapped, the hint over the splitter, "---".
  document->clearResultViews(9);
  EXPECT_EQ(document->fillStructurePage(2), 1);
  EXPECT_EQ(form.structure1->editDocument(), nullptr);
  EXPECT_EQ(form.structure2->editDocument(), nullptr);
  EXPECT_EQ(form.structure2->wrapMode(), QsciScintilla::WrapWord);
  EXPECT_TRUE(form.splitter->isHidden());
  EXPECT_FALSE(form.panel->isHidden());
  EXPECT_EQ(form.panel->parentWidget(), form.structureSheet);
  EXPECT_EQ(form.messages.text(), u"---");
  EXPECT_EQ(resultViewTag(form.tagCount), nullptr);
  EXPECT_TRUE(form.tagCount->updatesEnabled());

  document->tagCountView = nullptr;
  EXPECT_EQ(document->fillStructurePage(0), -1);
}

}  // namespace
