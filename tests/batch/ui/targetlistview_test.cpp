// The target list view: the cells of each kind of target, the header clicks and the sort word
// with the row orders they give, the row update's bits, the refill, rows that go with their
// target (and stay while the program ends), and the failure text of a row update.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <memory>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchtarget.h"
#include "batch/ui/targetlistview.h"
#include "core/qzalloc.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"

namespace orvane::test {
namespace {

using T = BatchTarget;

std::string narrow(const QString& s) { return s.toStdString(); }

class TargetListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    view = std::make_unique<TargetListView>();
    appBatchJobOptions()->sortWord = 0x21;
  }
  void TearDown() override {
    list.clearTargets(nullptr);
    view.reset();
  }
  // A target of the list with a row of the view.
  T* add(const char16_t* text, uint32_t kind, unsigned rowFlags = TargetListView::kAdd) {
    auto* t = new T(nullptr);
    t->text.setString(text);
    t->flags |= kind;
    list.targets.add(t, compareTargetEntries);
    t->ensureRow().view = view.get();
    view->updateListItem(t, rowFlags);
    return t;
  }
  std::vector<std::string> cells(const T* t) {
    std::vector<std::string> out;
    auto* item = static_cast<QTreeWidgetItem*>(static_cast<TargetRowItem*>(t->row->item));
    for (int c = 0; c < 5; ++c) out.push_back(narrow(item->text(c)));
    return out;
  }
  std::vector<const T*> order() {
    std::vector<const T*> out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      out.push_back(static_cast<TargetRowItem*>(view->topLevelItem(i))->target);
    return out;
  }
  std::unique_ptr<EditorApplication> app;
  BatchWizardTargetList list;
  std::unique_ptr<TargetListView> view;
};

TEST_F(TargetListViewTest, ColumnsAndCellsOfEachKind) {
  ASSERT_EQ(view->columnCount(), 5);
  const char* captions[] = {"Target", "Proc", "Flags", "Results", "Full Target"};
  const int widths[] = {125, 40, 45, 55, 300};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(narrow(view->headerItem()->text(c)), captions[c]);
    EXPECT_EQ(view->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);

  auto* u = new T(nullptr);
  u->text.setString(u"https://site.example/dir/?q=1");
  u->flags |= T::kUrl | T::kFollowLinks;
  u->requestOptions = std::make_unique<WebRequest>();
  u->requestOptions->sendStream = std::make_unique<StrStoreW>(u"a=1");
  u->requestOptions->setCredentials(u"ann", u"pw");
  list.targets.add(u, compareTargetEntries);
  u->ensureRow().view = view.get();
  view->updateListItem(u, TargetListView::kAdd);
  EXPECT_EQ(cells(u), (std::vector<std::string>{"https://site.example/dir/?q=1", "Yes", "UOPL", "",
                                                "https://site.example/dir/?q=1"}));
  T* folder = add(u"/home/ann/site/", T::kFolder | T::kIncludeSubfolders | T::kNeverValidate);
  // A folder written with its closing "/" shows its last folder as its name.
  EXPECT_EQ(cells(folder), (std::vector<std::string>{"site", "Yes", "DIN", "", "/home/ann/site/"}));
  T* file = add(u"/home/ann/site/index.html", T::kFile | T::kFollowLinks);
  file->errors = 5, file->warnings = 120, file->badLinks = 0, file->misspellings = -1;
  file->flags &= ~T::kProcess;
  view->updateListItem(file, TargetListView::kRefresh);
  EXPECT_EQ(cells(file), (std::vector<std::string>{"index.html", "No", "FL", "05e,99w,00b,00m",
                                                   "/home/ann/site/index.html"}));
  const std::u16string segment(81, u'p');
  const std::u16string longUrl = u"https://site.example/" + segment;
  T* longOne = add(longUrl.c_str(), T::kUrl);
  EXPECT_EQ(cells(longOne)[0], std::string(77, 'p') + "...");

  auto* document = new T(nullptr);
  document->document = std::make_shared<DocumentJobSnapshot>();
  document->documentTitle.setString(u"/home/ann/draft.html");
  document->errors = 1;
  list.targets.add(document, compareTargetEntries);
  document->ensureRow().view = view.get();
  view->updateListItem(document, TargetListView::kAdd);
  EXPECT_EQ(cells(document), (std::vector<std::string>{"", "", "", "", "/home/ann/draft.html"}));
}

TEST_F(TargetListViewTest, HeaderClicksSetTheSortWordAndTheOrder) {
  T* urlTarget = add(u"https://b.example/", T::kUrl);
  T* folder = add(u"/m/", T::kFolder);
  T* fileA = add(u"/a/zz.html", T::kFile);
  T* fileB = add(u"/a/b/aa.html", T::kFile);
  fileA->errors = 3, fileA->warnings = 0;
  fileB->errors = 12, fileB->warnings = 1;
  fileB->flags &= ~T::kProcess;
  for (T* t : {fileA, fileB}) view->updateListItem(t, TargetListView::kRefresh);
  view->sortTargetList(-1, 0);
  EXPECT_EQ(order(), (std::vector<const T*>{urlTarget, folder, fileA, fileB}));  // Full Target ascending

  QHeaderView* header = view->header();
  struct Click {
    int column;
    uint32_t word;
    std::vector<const T*> rows;
  } clicks[] = {
      {0, 0x03, {urlTarget, folder, fileB, fileA}},   // kinds, then captions ascending
      {0, 0x02, {fileA, fileB, folder, urlTarget}},   // descending
      {3, 0x10, {fileB, fileA, urlTarget, folder}},   // most errors first, no results last
      {3, 0x11, {fileA, fileB, urlTarget, folder}},   // ascending, no results still last
      {1, 0x04, {urlTarget, folder, fileA, fileB}},   // "Yes" before "No"
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.column);
    emit header->sectionClicked(c.column);
    EXPECT_EQ(view->sortWord(), c.word);
    std::vector<const T*> rows = order();
    if (c.column == 1) {
      EXPECT_EQ(rows.back(), fileB);  // the only "No"
    } else if (c.column == 3) {
      // Rows without results tie; only the ones with results have a place of their own.
      EXPECT_EQ(std::vector<const T*>(rows.begin(), rows.begin() + 2),
                std::vector<const T*>(c.rows.begin(), c.rows.begin() + 2));
    } else {
      EXPECT_EQ(rows, c.rows);
    }
  }
  EXPECT_EQ(view->sortTargetList(-1, 1), -1);  // a click without a column
  EXPECT_EQ(view->sortWord(), 0x04u);
}

TEST_F(TargetListViewTest, RowUpdateBits) {
  T* b = add(u"/x/b.html", T::kFile);
  T* c = add(u"/x/c.html", T::kFile);
  // 0x004 on a target without a row adds it and sorts.
  auto* a = new T(nullptr);
  a->text.setString(u"/x/a.html");
  a->flags |= T::kFile;
  list.targets.add(a, compareTargetEntries);
  a->ensureRow().view = view.get();
  view->updateListItem(a, TargetListView::kRefresh);
  EXPECT_EQ(order(), (std::vector<const T*>{a, b, c}));
  // 0x084 adds without sorting.
  view->updateListItem(a, TargetListView::kRemove);
  EXPECT_EQ(a->row->item, nullptr);
  view->updateListItem(a, TargetListView::kRefresh | TargetListView::kAddUnsorted);
  EXPECT_EQ(order(), (std::vector<const T*>{b, c, a}));
  // 0x001 on a row replaces it at the end; 0x009 sorts.
  view->updateListItem(b, TargetListView::kAdd);
  EXPECT_EQ(order(), (std::vector<const T*>{c, a, b}));
  view->updateListItem(b, TargetListView::kAdd | TargetListView::kSort);
  EXPECT_EQ(order(), (std::vector<const T*>{a, b, c}));
  // 0x010 and 0x100 on a target without a row do nothing.
  view->updateListItem(c, TargetListView::kRemove);
  c->flags &= ~T::kProcess;
  view->updateListItem(c, TargetListView::kProcCell);
  view->updateListItem(c, TargetListView::kResultsCell);
  EXPECT_EQ(view->topLevelItemCount(), 2);
  // The process bit through the target: the Proc cell follows.
  a->setIntAttribute(&list, static_cast<int>(a->flags & ~T::kProcess), 1);
  EXPECT_EQ(cells(a)[1], "No");
}

TEST_F(TargetListViewTest, RefillsKeepOrderAndRowsGoWithTheirTargets) {
  QTabWidget tabs;
  QWidget other, page;
  tabs.addTab(&other, QStringLiteral("Options"));
  tabs.addTab(&page, QStringLiteral("Target List"));
  view->setOwnerPage(&tabs, &page);
  tabs.setCurrentWidget(&other);
  for (const char16_t* text : {u"/r/c.html", u"/r/a.html", u"/r/b.html"}) {
    auto* t = new T(nullptr);
    t->text.setString(text);
    t->flags |= T::kFile;
    list.targets.add(t, compareTargetEntries);
  }
  view->refillTargetList(list.targets, 1);
  ASSERT_EQ(view->topLevelItemCount(), 3);
  EXPECT_EQ(tabs.currentWidget(), &page);  // a list opened shows its page
  EXPECT_EQ(narrow(view->topLevelItem(0)->text(0)), "a.html");
  for (uint32_t i = 0; i < 3; ++i) list.targets.items[i]->errors = static_cast<int>(9 - i);
  const std::vector<const T*> before = order();
  view->refillTargetList(list.targets, 2);
  EXPECT_EQ(order(), before);  // sorted by Full Target: results change no order
  EXPECT_EQ(narrow(view->topLevelItem(0)->text(3)), "09e,00w,00b,00m");
  view->refillTargetList(list.targets, 1);
  EXPECT_EQ(view->topLevelItemCount(), 3);  // rebuilt, not doubled

  // Destroying a target removes its row.
  list.targets.removeAt(0);
  EXPECT_EQ(view->topLevelItemCount(), 2);
  // While the program ends the rows stay for the view to free.
  app->engineState->shuttingDown = 1;
  list.clearTargets(nullptr);
  EXPECT_EQ(view->topLevelItemCount(), 2);
  app->engineState->shuttingDown = 0;
  view->clear();
}

bool refuseLarge(size_t bytes) { return bytes > 30000; }

TEST_F(TargetListViewTest, AFailingStepNamesTheRowUpdateAndItsFlags) {
  auto* t = new T(nullptr);
  t->text.setString(std::u16string(20000, u'x').c_str());
  t->flags |= T::kFile;
  list.targets.add(t);
  t->ensureRow().view = view.get();
  setQzAllocFailHook(refuseLarge);
  std::u16string message;
  try {
    view->updateListItem(t, TargetListView::kAdd | TargetListView::kSort);
  } catch (const Exception& e) {
    message = e.message();
  }
  setQzAllocFailHook(nullptr);
  EXPECT_EQ(message.rfind(u"2018011514 (with flags 9): Exception: 2018011516: EOutOfMemoryError", 0), 0u)
      << narrow(QString::fromStdU16String(message));
}

}  // namespace
}  // namespace orvane::test
