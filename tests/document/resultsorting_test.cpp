// Sorting of the result lists: click rules, the compare functions' orders over the lists' edge
// cases, and that every compare function is a strict weak ordering over rows with bad cells.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/linkspage.h"
#include "document/resultsorting.h"
#include "tests/app/appfakes.h"

namespace {

using Row = std::vector<QString>;

class SortingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane::test::qtApp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { qDeleteAll(items); }

  QTreeWidgetItem* row(const Row& cells, int image = -1) {
    auto* item = new QTreeWidgetItem;
    for (int i = 0; i < int(cells.size()); ++i) item->setText(i, cells[size_t(i)]);
    if (image >= 0) item->setData(0, kRowImageRole, image);
    items.push_back(item);
    return item;
  }

  // The rows' first cells after a stable sort with the compare function and code.
  static std::vector<QString> order(std::vector<QTreeWidgetItem*> rows,
                                    int (*compare)(const QTreeWidgetItem*, const QTreeWidgetItem*, int), int code,
                                    int column = 0) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compare(a, b, code) < 0; });
    std::vector<QString> out;
    for (auto* r : rows) out.push_back(r->text(column));
    return out;
  }

  std::vector<QTreeWidgetItem*> items;
};

using Strings = std::vector<QString>;

TEST_F(SortingTest, ClickRulesFirstClickSecondClickAndOtherColumns) {
  struct Case {
    int (*after)(int, int);
    int code;
    int column;
    int expected;
  };
  const Case cases[] = {
      {messagesSortCodeAfterClick, 0, 0, 0x07},      // first click on Type: errors first
      {messagesSortCodeAfterClick, 0x07, 0, 0x06},   // second click: comments first
      {messagesSortCodeAfterClick, 0x07, 1, 0x0D},   // another column: its first click
      {messagesSortCodeAfterClick, 0x0D, 1, 0x0C},
      {messagesSortCodeAfterClick, 0x0D, 2, 0x15},
      {messagesSortCodeAfterClick, 0x15, 3, 0x15},   // no such column: unchanged
      {linksSortCodeAfterClick, 0x21, 5, 0x080},     // Bytes: descending first
      {linksSortCodeAfterClick, 0x080, 5, 0x081},
      {linksSortCodeAfterClick, 0x080, 3, 0x021},    // Status while another column is the key
      {linksSortCodeAfterClick, 0x21, 8, 0x21},
      {tagCountSortCodeAfterClick, 3, 1, 0x20},      // Used: most used first
      {tagCountSortCodeAfterClick, 3, 0, 2},
      {openedListSortCodeAfterClick, 3, 1, 0x10},
      {openedListSortCodeAfterClick, 0x10, 1, 0x11},
      {openedListSortCodeAfterClick, 0x10, -1, 0x10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.after(c.code, c.column), c.expected) << c.code << " col " << c.column;
}

TEST_F(SortingTest, MessagesByTypeLineAndText) {
  auto* e = row({"Error", "7", "b"});
  auto* w = row({"Warning", "", "a"});
  auto* m = row({"Message", "3", "a"});
  auto* c = row({"comment", "12", "B"});
  auto* x = row({"Other", "1", "c"});
  const std::vector<QTreeWidgetItem*> rows{w, x, c, e, m};
  EXPECT_EQ(order(rows, compareMessageItems, 0x07), (Strings{"Other", "Error", "Warning", "Message", "comment"}));
  EXPECT_EQ(order(rows, compareMessageItems, 0x06), (Strings{"comment", "Message", "Warning", "Error", "Other"}));
  // Lines ascending: a row without a line last; descending: first.
  EXPECT_EQ(order(rows, compareMessageItems, 0x0D, 1), (Strings{"1", "3", "7", "12", ""}));
  EXPECT_EQ(order(rows, compareMessageItems, 0x0C, 1), (Strings{"", "12", "7", "3", "1"}));
  // Equal texts (case ignored) go by line.
  EXPECT_EQ(order(rows, compareMessageItems, 0x15, 1), (Strings{"3", "", "7", "12", "1"}));
  // Without a column bit rows stay equal.
  EXPECT_EQ(compareMessageItems(e, w, 0x05), 0);
}

TEST_F(SortingTest, LinksColumns) {
  // Order, Link, Absolute, Status, Type, Bytes, Content-Type, Comment; image = status image.
  auto* a = row({"1", "b.html", "http://x/b.html", "OK", "HTML", "-", "", "moved"}, 3);
  auto* b = row({"2", "a.html", "http://x/a.html", "Not Found", "HTML", "900", "text/html", ""}, 0);
  auto* c = row({"3", "c.png", "http://x/c.png", "OK", "Image", "20", "image/png", ""}, 3);
  auto* d = row({"4", "d.css", "http://x/d.css", "Not Checked", "CSS", "100", "", "old"}, 2);
  auto* e = row({"5", "e.js", "http://x/e.js", "OK", "Script", "x", "TEXT/js", ""}, 3);
  const std::vector<QTreeWidgetItem*> rows{e, d, c, b, a};
  EXPECT_EQ(order(rows, compareLinkItems, 0x003), (Strings{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(order(rows, compareLinkItems, 0x009, 1), (Strings{"a.html", "b.html", "c.png", "d.css", "e.js"}));
  // Bytes first click: largest first, "-" and a bad cell (-1) last.
  EXPECT_EQ(order(rows, compareLinkItems, 0x080, 5), (Strings{"900", "100", "20", "x", "-"}));
  // Status: bad, not checked, good; good ones with the same text by order.
  EXPECT_EQ(order(rows, compareLinkItems, 0x021), (Strings{"2", "4", "1", "3", "5"}));
  EXPECT_EQ(order(rows, compareLinkItems, 0x020), (Strings{"1", "3", "5", "4", "2"}));
  // Comments and content types: empty cells last both ways.
  EXPECT_EQ(order(rows, compareLinkItems, 0x041, 7), (Strings{"moved", "old", "", "", ""}));
  EXPECT_EQ(order(rows, compareLinkItems, 0x040, 7), (Strings{"old", "moved", "", "", ""}));
  EXPECT_EQ(order(rows, compareLinkItems, 0x101, 6), (Strings{"image/png", "text/html", "TEXT/js", "", ""}));
}

TEST_F(SortingTest, TagCountsAndOpenedDocuments) {
  auto* p = row({"p", "9", "9", "9", "12.34"});
  auto* q = row({"q", "2", "2", "0", "12.339"});
  auto* r = row({"r", "30", "30", "30", "-"});
  auto* s = row({"s", "4", "4", "4", "50"});
  EXPECT_EQ(compareTagCountItems(p, q, 0x10), 0);  // 12.34 and 12.339 are equal
  EXPECT_EQ(order({q, p, r, s}, compareTagCountItems, 0x20), (Strings{"r", "p", "s", "q"}));
  EXPECT_EQ(order({q, p, r, s}, compareTagCountItems, 0x10), (Strings{"s", "q", "p", "r"}));
  EXPECT_EQ(order({s, r, q, p}, compareTagCountItems, 0x03), (Strings{"p", "q", "r", "s"}));

  auto* one = row({"one.html", "01e,00w", "HTML", "/a/one.html"});
  auto* two = row({"two.html", "", "HTML", "/a/two.html"});
  auto* three = row({"three.css", "00e,02w", "CSS", "/a/three.css"});
  EXPECT_EQ(order({two, one, three}, compareOpenedDocumentItems, 0x11), (Strings{"three.css", "one.html", "two.html"}));
  EXPECT_EQ(order({two, one, three}, compareOpenedDocumentItems, 0x10), (Strings{"one.html", "three.css", "two.html"}));
  EXPECT_EQ(order({two, one, three}, compareOpenedDocumentItems, 0x05), (Strings{"three.css", "two.html", "one.html"}));
}

// Any sort must see one order: irreflexive, antisymmetric, and equivalence and order transitive.
TEST_F(SortingTest, EveryCompareFunctionIsAStrictWeakOrdering) {
  std::mt19937 random(38);
  const QString pool[] = {"", "-", "x", "0", "7", "12", "12.34", "12.339", "12.3449", "-3", " 5", "Error", "warning",
                          "Message", "Comment", "a", "A", "b", "zzzzzz", "000000", "é", "E"};
  auto pick = [&] { return pool[random() % std::size(pool)]; };
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < 20; ++i) {
    Row cells;
    for (int c = 0; c < 8; ++c) cells.push_back(pick());
    rows.push_back(row(cells, int(random() % 6) - 1));
  }
  using Compare = int (*)(const QTreeWidgetItem*, const QTreeWidgetItem*, int);
  struct List {
    Compare compare;
    std::vector<int> codes;
  };
  const List lists[] = {
      {compareMessageItems, {0x07, 0x06, 0x0D, 0x0C, 0x15, 0x14}},
      {compareLinkItems, {0x003, 0x002, 0x009, 0x011, 0x021, 0x020, 0x005, 0x080, 0x081, 0x101, 0x100, 0x041, 0x040}},
      {compareTagCountItems, {0x03, 0x20, 0x21, 0x04, 0x08, 0x10, 0x11}},
      {compareOpenedDocumentItems, {0x03, 0x02, 0x10, 0x11, 0x05, 0x09}},
  };
  auto sgn = [](int v) { return (v > 0) - (v < 0); };
  for (const List& list : lists)
    for (int code : list.codes)
      for (auto* a : rows) {
        EXPECT_EQ(list.compare(a, a, code), 0);
        for (auto* b : rows) {
          const int ab = sgn(list.compare(a, b, code));
          ASSERT_EQ(ab, -sgn(list.compare(b, a, code))) << code;
          for (auto* c : rows) {
            const int bc = sgn(list.compare(b, c, code));
            const int ac = sgn(list.compare(a, c, code));
            if (ab <= 0 && bc <= 0) ASSERT_LE(ac, 0) << "code " << code;
            if (ab == 0 && bc == 0) ASSERT_EQ(ac, 0) << "code " << code;
          }
        }
      }
}

TEST_F(SortingTest, SettersClickAndResortTheirViews) {
  QTreeWidget view;
  Document document(nullptr);
  document.messagesSortColumn = 0;
  for (const char* type : {"Warning", "Comment", "Error"}) new QTreeWidgetItem(&view, QStringList{type, "", ""});
  auto first = [&] { return view.topLevelItem(0)->text(0); };
  // Engine order without a chosen column: a re-sort changes nothing.
  document.setMessagesSortColumn(&view, -1, 0);
  EXPECT_EQ(first(), "Warning");
  // A click without a column changes nothing.
  document.setMessagesSortColumn(&view, -1, 1);
  EXPECT_EQ(document.messagesSortColumn, 0);
  document.setMessagesSortColumn(&view, 0, 1);
  EXPECT_EQ(document.messagesSortColumn, 7);
  EXPECT_EQ(first(), "Error");
  document.setMessagesSortColumn(&view, 0, 1);
  EXPECT_EQ(first(), "Comment");

  EXPECT_EQ(document.setLinksSortColumn(0, 1), -1);  // no Links list
  QTreeWidget links;
  document.linksView = &links;
  EXPECT_EQ(document.setLinksSortColumn(-1, 1), -1);
  EXPECT_EQ(document.setLinksSortColumn(5, 1), 0);
  EXPECT_EQ(document.linksSortColumn, 0x80);
  document.linksView = nullptr;
}

}  // namespace
