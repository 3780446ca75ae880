// The message lists and trees of the results window and the Links tab's image, filled from canned
// results read through the recording engine, into real views.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/linkspage.h"
#include "document/messagelists.h"
#include "tests/app/appfakes.h"
#include "tests/document/pageswindow.h"
#include "tests/document/resultswindowfake.h"
#include "tests/document/scriptedmessages.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::FakeEngine;
using orvane::test::kResult;
using orvane::test::LinkRowFacts;
using orvane::test::Msg;
using orvane::test::ResultsWindowFake;
using orvane::test::script;
using Sheet = DocumentWindowServices::ResultsSheet;

constexpr int kGroupedTree = 0, kAccessibilityTree = 1, kStylesTree = 2;

std::string text(const QString& s) { return s.toStdString(); }

// The rows of a list: type, line, message, image.
std::vector<std::string> rowsOf(QTreeWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    out.push_back(text(row->text(0)) + "|" + text(row->text(1)) + "|" + text(row->text(2)) + "|" +
                  std::to_string(rowImage(row)));
  }
  return out;
}

// A tree as lines: each top-level node's markup, its leaves indented by two spaces.
std::vector<std::string> nodesOf(QTreeWidget* tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = tree->topLevelItem(i);
    out.push_back(text(node->text(0)));
    for (int c = 0; c < node->childCount(); ++c) out.push_back("  " + text(node->child(c)->text(0)));
  }
  return out;
}

class MessageListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appSettings()->Flags2V45 = 0;
    setKindMarkerScaledSource([this] { return scaled; });
  }
  void TearDown() override { setKindMarkerScaledSource({}); }

  // A document of three lines whose result holds these messages (read when a filler asks).
  std::unique_ptr<Document> withResult(const std::vector<Msg>& messages) {
    // A fresh engine for each result: the scripted answers of an earlier one are not read again.
    fake.reset();
    fake = std::make_unique<FakeEngine>();
    fake->answer("QELFreeHandle", FakeEngine::kAny, 0);
    script(*fake, messages);
    auto document = std::make_unique<Document>(nullptr);
    for (const char16_t* line : {u"<p>", u"x", u"</p>"}) document->editDocument->appendLine(line);
    document->resultHandle = kResult;
    document->messageStore->collected = false;
    document->messagesView = form.main;
    return document;
  }

  void detach(Document& document) { document.resultHandle = -1; }

  orvane::test::ScopedXdgHome xdg;
  std::unique_ptr<EditorApplication> app = orvane::test::makeSettingsApplication();
  std::unique_ptr<FakeEngine> fake = std::make_unique<FakeEngine>();
  ResultsWindowFake form;
  bool scaled = true;
};

TEST_F(MessageListsTest, EachListTakesItsMessages) {
  // An error not listed on Main (a style error), an error and a warning listed there, a comment.
  const std::vector<Msg> messages = {
      {1, 2, 1, 0, 1, u"style error"}, {1, 1, 0, 0, 0, u"error"}, {2, 0, 0, 0, 0, u"warning"}, {3, 3, 0, 0, 0, u"note"}};
  struct Case {
    const char* what;
    QTreeWidget* ResultsWindowFake::*list;
    int flags;
    std::vector<std::string> rows;
  } cases[] = {
      {"Main: the listed messages", &ResultsWindowFake::main, 0,
       {"Error|1|error|0", "Warning||warning|1", "Warning|3|note|3"}},
      {"Errors: every error", &ResultsWindowFake::errors, 0x100, {"Error|2|style error|0", "Error|1|error|0"}},
      {"Warnings", &ResultsWindowFake::warnings, 0x200, {"Warning||warning|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = withResult(messages);
    QTreeWidget* list = form.*c.list;
    ASSERT_EQ(document->fillMessagesList(list, c.flags), 0);
    EXPECT_EQ(rowsOf(list), c.rows);
    EXPECT_EQ(resultViewTag(list), document.get());
    // Each row carries its record.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      EXPECT_EQ(text(list->topLevelItem(i)->text(2)),
                text(QString::fromStdU16String(messageOfItem(list->topLevelItem(i))->text.toU16String())));
    setResultViewTag(list, nullptr);
  }
}

TEST_F(MessageListsTest, ListIsRefilledOnlyWhenAskedOrTheTextGrew) {
  auto document = withResult({{1, 1, 0, 0, 0, u"error"}});
  ASSERT_EQ(document->fillMessagesList(form.main, 0), 0);
  form.main->topLevelItem(0)->setText(2, "mark");  // shows whether the next call rebuilt the list
  EXPECT_EQ(document->fillMessagesList(form.main, 0), 2);
  EXPECT_EQ(text(form.main->topLevelItem(0)->text(2)), "mark");

  document->editDocument->appendLine(u"more");
  EXPECT_EQ(document->fillMessagesList(form.main, 0), 0);
  EXPECT_EQ(text(form.main->topLevelItem(0)->text(2)), "error");

  form.main->topLevelItem(0)->setText(2, "mark");
  EXPECT_EQ(document->fillMessagesList(form.main, 2), 0);
  EXPECT_EQ(text(form.main->topLevelItem(0)->text(2)), "error");
}

TEST_F(MessageListsTest, WithoutAResultTheHintStandsInAndNothingFills) {
  auto document = withResult({{1, 1}});
  detach(*document);
  EXPECT_EQ(document->fillMessagesList(form.main, 0), 1);
  EXPECT_EQ(form.main->topLevelItemCount(), 0);
  EXPECT_TRUE(form.main->isHidden());
  EXPECT_FALSE(form.panel->isHidden());
  EXPECT_EQ(text(form.panel->text()), "You must first validate the document (F6 or click here) to see the messages.");
  EXPECT_TRUE(form.main->updatesEnabled());
  EXPECT_EQ(resultViewTag(form.main), nullptr);

  EXPECT_EQ(document->fillMessageTree(kGroupedTree, 0), 1);
  EXPECT_EQ(form.grouped->topLevelItemCount(), 0);

  EXPECT_EQ(document->fillMessagesList(nullptr, 0), -1);
  EXPECT_EQ(document->fillMessageTree(3, 0), -7);
  EXPECT_EQ(document->fillMessageTree(-1, 0), -7);
}

TEST_F(MessageListsTest, KindMarkers) {
  struct Case {
    bool scaled;
    int kind;
    const char16_t* marker;
  } cases[] = {
      {true, 0, u"<font color=\"#e60000\">\u25A0</font> "}, {true, 1, u"<font color=\"#ffff00\">\u25A0</font> "},
      {true, 2, u"<font color=\"#0000ff\">\u25A0</font> "}, {true, 3, u"<font color=\"#00e600\">\u25A0</font> "},
      {true, 4, u"<font color=\"#c0c0c0\">\u25A0</font> "}, {true, -1, u""},
      {true, 5, u""},
      {false, 0, u"<img src=\"idx:0\"> "}, {false, 1, u"<img src=\"idx:1\"> "},
      {false, -1, u"<img src=\"idx:-1\"> "}, {false, 7, u"<img src=\"idx:7\"> "},
  };
  StrStoreW out(u"old text");
  for (const Case& c : cases) {
    scaled = c.scaled;
    formatKindMarker(out, c.kind);
    EXPECT_EQ(out.toU16String(), std::u16string(c.marker)) << c.scaled << " " << c.kind;
  }
}

// The group's marker follows its most severe shown message; a group takes its first shown message's
// kind; markup in a message is shown as text.
TEST_F(MessageListsTest, GroupedTreeMarkersAndEscapedMessages) {
  scaled = false;  // markers as "idx:" images, short to compare
  auto document = withResult({
      {3, 1, 0, 0, 0, u"a comment", u"Forms"},
      {2, 2, 0, 0, 0, u"a warning", u"Forms"},
      {1, 1, 0, 0, 0, u"an error", u"Tables"},
      {2, 1, 0, 0, 0, u"<script> & \"x\"", u"tables"},  // same group, other case
      {4, 1, 0, 0, 0, u"a message", u"Tables"},
  });
  ASSERT_EQ(document->fillMessageTree(kGroupedTree, 0), 0);
  EXPECT_EQ(nodesOf(form.grouped), (std::vector<std::string>{
                                       "<img src=\"idx:1\"> <b>Forms</b>",
                                       "  <img src=\"idx:3\"> a comment",
                                       "  <img src=\"idx:1\"> a warning",
                                       "<img src=\"idx:0\"> <b>Tables</b>",
                                       "  <img src=\"idx:0\"> an error",
                                       "  <img src=\"idx:1\"> &lt;script&gt; &amp; \"x\"",
                                       "  <img src=\"idx:2\"> a message",
                                   }));
  // Leaves carry their records, group nodes none; the nodes are drawn as markup.
  QTreeWidgetItem* forms = form.grouped->topLevelItem(0);
  EXPECT_EQ(messageOfItem(forms), nullptr);
  ASSERT_NE(messageOfItem(forms->child(1)), nullptr);
  EXPECT_EQ(messageOfItem(forms->child(1))->text.toU16String(), u"a warning");
  EXPECT_TRUE(forms->child(0)->data(0, kRichTextItemRole).toBool());
  EXPECT_TRUE(forms->isExpanded());
  EXPECT_EQ(form.grouped->currentItem(), nullptr);
  EXPECT_EQ(document->fillMessageTree(kGroupedTree, 0), 2);
}

// Style messages go to the Styles tree, accessibility ones to Accessibility (both bits: both),
// the rest to Grouped; a tree without a matching group says so.
TEST_F(MessageListsTest, TreesFilterByCategory) {
  scaled = true;
  auto document = withResult({
      {1, 1, 0, 0, 1, u"style", u"Look"},
      {2, 1, 0, 0, 3, u"both", u"Look"},
      {2, 1, 0, 0, 2, u"access", u"Look"},
      {2, 1, 0, 0, 2, u"alt only", u"Alt"},
  });
  ASSERT_EQ(document->fillMessageTree(kStylesTree, 0), 0);
  ASSERT_EQ(document->fillMessageTree(kAccessibilityTree, 0), 0);
  ASSERT_EQ(document->fillMessageTree(kGroupedTree, 0), 0);
  const std::string red = "<font color=\"#e60000\">\u25A0</font> ";
  const std::string yellow = "<font color=\"#ffff00\">\u25A0</font> ";
  const std::string grey = "<font color=\"#c0c0c0\">\u25A0</font> ";
  EXPECT_EQ(nodesOf(form.styles), (std::vector<std::string>{red + "<b>Look</b>", "  " + red + "style", "  " + yellow + "both"}));
  EXPECT_EQ(nodesOf(form.accessibility), (std::vector<std::string>{yellow + "<b>Alt</b>", "  " + yellow + "alt only",
                                                                   yellow + "<b>Look</b>", "  " + yellow + "both",
                                                                   "  " + yellow + "access"}));
  EXPECT_EQ(nodesOf(form.grouped), (std::vector<std::string>{grey + "<b>No messages here</b>"}));
}

TEST_F(MessageListsTest, LinksTabImage) {
  struct Case {
    const char* what;
    bool result;
    std::vector<int8_t> links;
    int image;
  } cases[] = {
      {"no result", false, {EditorLinkStore::kBad}, 4},
      {"one bad among good ones", true, {EditorLinkStore::kBad, EditorLinkStore::kGood, EditorLinkStore::kGood}, 0},
      {"a warning", true, {EditorLinkStore::kWarning, EditorLinkStore::kNotChecked}, 1},
      {"not checked", true, {EditorLinkStore::kNotChecked, EditorLinkStore::kGood}, 2},
      {"only good", true, {EditorLinkStore::kGood, EditorLinkStore::kGood}, 3},
      {"no links", true, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = withResult({});
    std::vector<LinkRowFacts> links;
    for (int8_t status : c.links) links.push_back({status});
    orvane::test::giveLinks(*document, links);
    Document::updateLinkArray(document->linkList.get(), 0x0A);  // counted, not refreshed
    if (!c.result) detach(*document);
    form.tabImages.clear();
    document->updateStatusIcon(0);
    EXPECT_TRUE(form.tabImages.empty());
    document->updateStatusIcon(1);
    EXPECT_EQ(form.tabImages[Sheet::Links], c.image);
  }
}

}  // namespace
